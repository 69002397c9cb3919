#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// zoru-sim: a local stand-in for the hub's order API under /v2/orders/, for the demo, for
// training and for the tests (which run it in-process on a free loopback port).
namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace zorusim {

// The access key the program ships for the staging endpoint, so a fresh install talks to the
// simulator without configuration.
inline constexpr const char* kTokenPadrao = "Qm7TpLw2ZxR4hVc8NbYs";

struct Options {
    std::string bind = "127.0.0.1";
    int port = 0;         // 0: any free port
    std::string certFile; // both set: HTTPS
    std::string keyFile;
    std::string token = kTokenPadrao;
    std::string ordersDir;        // folder of order files; empty: start without orders
    int latencyMs = 0;            // added to every request
    int feedStatus = 0;           // forced status of the feed read (0: none)
    int orderStatus = 0;          // forced status of the order reads
    int putStatus = 0;            // forced status of the PUT requests
    int afterCommitStatus = 0;    // the commit acts, then answers this (0: 204; -1: never)
    int repeatedCommitStatus = 0; // answer to a commit of entries no longer on the feed (0: 204)
    bool garbage = false;         // the feed and order reads answer a body that is not JSON
    int arrivalSeconds = 0;       // a new order arrives every N seconds (0: never)
    // The orders keep the dates written in their files. Otherwise they are moved, order and
    // spacing kept, so that the newest feed event came a few minutes before the start.
    bool fixedDates = false;
    std::function<void(const std::string&)> onLog; // one line per request, never the key
};

// One request as the simulator saw it.
struct Request {
    std::string method;
    std::string target; // path and query
    std::string body;
    bool tokenOk = false;
    int status = 0;
    std::string cookie; // the Cookie header sent, if any
};

// How the answers of the reads end: whole, or cut off half-way through their body after the
// status line and the full Content-Length (the connection then closed, or left silent).
enum class Cut { None, Close, Stall };

class OrderStore;

class Simulator {
public:
    explicit Simulator(Options options);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Loads the orders, binds and serves in the background. Throws std::runtime_error with the
    // reason when the orders, the certificate or the address cannot be used.
    void start();
    void stop();
    int port() const { return m_port; }
    std::string baseUrl() const; // e.g. http://127.0.0.1:8123/v2/orders/

    std::vector<Request> requests() const;
    std::vector<std::string> requestLog() const;
    void clearLog();

    // The most requests that were waiting out their latency at the same moment since the last
    // reset: how many of a client's requests really overlapped.
    int maxInFlight() const { return m_maxInFlight; }
    void resetMaxInFlight() { m_maxInFlight = 0; }
    // Requests wait until `count` of them are at the simulator at once, or each `ms` after it came
    // (0 takes it back): a client that sends them together gets them answered together at once,
    // one that sends fewer waits, whatever the load of the machine.
    void setGather(int count, int ms);

    // Feed entries left (not committed).
    size_t feedSize() const;
    // A new order arrives now (as with arrivalSeconds); returns its order id.
    long long arriveOrder();
    // The order is cancelled now (or at `date`, ISO 8601): an event with `status` joins the feed.
    // Returns the event's id, 0 for an unknown order.
    long long cancelOrder(long long orderId, const std::string& status = "CANCELED",
                          const std::string& date = {});

    void setLatencyMs(int ms) { m_latencyMs = ms; }
    // Added to the order reads alone (0 takes it back): a hub whose documents come slowly.
    void setOrderLatencyMs(int ms) { m_orderLatencyMs = ms; }
    // Added to the feed commits alone, after the hub has acted (0 takes it back): a hub slow to
    // answer them.
    void setCommitLatencyMs(int ms) { m_commitLatencyMs = ms; }
    void setFeedStatus(int s) { m_feedStatus = s; }
    void setOrderStatus(int s) { m_orderStatus = s; }
    void setPutStatus(int s) { m_putStatus = s; }
    void setGarbage(bool g) { m_garbage = g; }
    // The feed commit acts on the feed, then answers `s` instead of 204; -1: it never answers
    // (until releaseHeld() or stop()), as a hub whose answer is lost.
    void setAfterCommitStatus(int s) { m_afterCommitStatus = s; }
    // The answer to a commit naming only entries that are no longer on the feed (0: 204, as the
    // hub answers a repeated commit).
    void setRepeatedCommitStatus(int s) { m_repeatedCommitStatus = s; }
    // Commits held without an answer close their connection now.
    void releaseHeld();
    // A forced status for the reads of one order (0 takes it back).
    void setOrderStatusFor(const std::string& orderId, int status);
    // A feed body answered with 200 instead of the feed (empty takes it back), for feeds the
    // store cannot hold: bad members, other shapes, huge lists.
    void setFeedBody(const std::string& body);
    // A body answered with 200 for the reads of one order instead of its document (empty takes
    // it back), for documents the store does not hold: huge ones, odd shapes.
    void setOrderBodyFor(const std::string& orderId, const std::string& body);
    // The 200 answers of the feed and order reads are cut off half-way (None takes it back).
    void setCut(Cut cut) { m_cut = cut; }
    // Every answer comes slowly: its status line and headers, then one byte of its body every `ms`
    // (0 takes it back). The commit acts first; an answer without a body becomes a 200 with one.
    void setTrickleMs(int ms) { m_trickleMs = ms; }
    // Every answer sets this cookie (Set-Cookie header; empty: none).
    void setCookie(const std::string& cookie);

private:
    struct Impl;
    Options m_options;
    std::unique_ptr<Impl> m_impl;
    std::unique_ptr<OrderStore> m_store;
    std::thread m_thread;
    std::thread m_arrivals;
    std::atomic<bool> m_running{false};
    int m_port = 0;
    std::atomic<int> m_latencyMs, m_feedStatus, m_orderStatus, m_putStatus, m_afterCommitStatus,
        m_repeatedCommitStatus;
    std::mutex m_holdMutex;
    std::condition_variable m_holdCv;
    int m_holdGeneration = 0;
    std::atomic<bool> m_garbage;
    std::atomic<Cut> m_cut{Cut::None};
    std::atomic<int> m_trickleMs{0};
    std::atomic<int> m_orderLatencyMs{0};
    std::atomic<int> m_commitLatencyMs{0};
    std::atomic<int> m_inFlight{0}, m_maxInFlight{0};
    std::atomic<int> m_gatherCount{0};
    int m_gatherMs = 0, m_gatherGeneration = 0;
    std::mutex m_gatherMutex;
    std::condition_variable m_gatherCv;
    mutable std::mutex m_forcedMutex;
    std::map<std::string, int> m_orderStatusFor;
    std::string m_feedBody;
    std::map<std::string, std::string> m_orderBodyFor;
    std::string m_cookie;
    mutable std::mutex m_logMutex;
    std::vector<Request> m_requests;
    std::vector<std::string> m_log;

    void routes();
    void recordRequest(const httplib::Request& req, const httplib::Response& res, bool tokenOk);
    void cutOff(httplib::Response& res, Cut cut);
    void trickle(httplib::Response& res, int ms);
    void gather(int inFlight);
    void record(Request r, const std::string& line);
};

} // namespace zorusim
