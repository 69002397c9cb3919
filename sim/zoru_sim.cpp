/*
 * Serves the order store over HTTP or HTTPS and can misbehave on demand. start() loads the
 * samples, builds the server, registers the routes, binds, and only then starts the listening
 * thread and, if asked for, one that makes orders arrive. A request first meets the delay and
 * token check, then its route, then the wrapper that may cut or slow the answer and records it.
 * Settings are read anew for each request, so a test can change them while the server runs. stop()
 * wakes the waiting handlers before it joins the threads.
 */
#include "zoru_sim.h"

#include "order_store.h"

#include <httplib.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <ctime>
#include <stdexcept>
#include <sys/socket.h>

namespace zorusim {

// The pointer is empty until start() chooses the plain or the TLS server, and stop() checks for
// that.
struct Simulator::Impl {
    std::unique_ptr<httplib::Server> server;
};

namespace {

// With the charset named the HTTP library leaves answers uncompressed: its brotli, at the top
// level, takes seconds per megabyte, which a test or benchmark would charge to the program.
constexpr const char* kJson = "application/json; charset=utf-8";
// How long before the start the newest sample order came, its dates moved (not fixedDates).
constexpr qint64 kNewestAgoSecs = 3 * 60;

// Each delayed, held, stalled or trickled answer occupies one of these threads for its whole
// length.
constexpr size_t kServerThreads = 96;

// The message goes in unescaped, so it must hold no quotes, backslashes or control characters.
std::string errorBody(int status, const std::string& message)
{
    // Indented like the hub's own answers, so clients must cope with white space.
    return "{\n  \"status\": " + std::to_string(status) + ",\n  \"error\": \"" + message + "\"\n}";
}

void answerError(httplib::Response& res, int status, const std::string& message)
{
    res.status = status;
    res.set_content(errorBody(status, message), kJson);
}

// A forced status or a garbage body, when one is set for this kind of request.
bool forced(httplib::Response& res, int status, bool garbage)
{
    // True tells the caller that the answer is complete and it must return. A status wins over
    // garbage, and 204 goes out without a body.
    if (status > 0) {
        if (status == 204)
            res.status = 204;
        else
            answerError(res, status, "status forçado pelo simulador");
        return true;
    }
    // A success status over a body that is not JSON: the client can notice only by parsing it.
    if (garbage) {
        res.status = 200;
        res.set_content("<html><body>502 Bad Gateway</body></html>", "text/html");
        return true;
    }
    return false;
}

std::string clock()
{
    const std::time_t t = std::time(nullptr);
    char buf[16];
    std::strftime(buf, sizeof buf, "%H:%M:%S", std::localtime(&t));
    return buf;
}

} // namespace

// The other members are read from m_options, not from the parameter it was moved from, so
// m_options must be declared before them.
Simulator::Simulator(Options options)
    : m_options(std::move(options)), m_impl(std::make_unique<Impl>()),
      m_store(std::make_unique<OrderStore>()), m_latencyMs(m_options.latencyMs),
      m_feedStatus(m_options.feedStatus), m_orderStatus(m_options.orderStatus),
      m_putStatus(m_options.putStatus), m_afterCommitStatus(m_options.afterCommitStatus),
      m_repeatedCommitStatus(m_options.repeatedCommitStatus), m_garbage(m_options.garbage)
{
}

Simulator::~Simulator()
{
    stop();
}

// Needs start() to have run, since that is where the real port becomes known.
std::string Simulator::baseUrl() const
{
    const bool tls = !m_options.certFile.empty();
    return std::string(tls ? "https" : "http") + "://" + m_options.bind + ":" + std::to_string(m_port) +
           "/v2/orders/";
}

void Simulator::start()
{
    // Unless fixedDates is set, the newest sample event falls 180 seconds before now.
    if (!m_options.ordersDir.empty())
        m_store->loadFolder(m_options.ordersDir,
                            m_options.fixedDates ? QDateTime()
                                                 : QDateTime::currentDateTimeUtc().addSecs(-kNewestAgoSecs));
    if (!m_options.certFile.empty() || !m_options.keyFile.empty()) {
        auto ssl =
            std::make_unique<httplib::SSLServer>(m_options.certFile.c_str(), m_options.keyFile.c_str());
        if (!ssl->is_valid())
            throw std::runtime_error("certificado ou chave TLS inválidos: " + m_options.certFile);
        m_impl->server = std::move(ssl);
    } else {
        m_impl->server = std::make_unique<httplib::Server>();
    }
    httplib::Server& svr = *m_impl->server;
    // Without it every answer on a kept-alive connection waits for the peer's delayed ACK.
    svr.set_tcp_nodelay(true);
    svr.set_keep_alive_max_count(1000);
    // Behind an HTTP/2 front every request in flight is a connection of its own here, and an idle
    // kept-alive connection holds a thread: the library's default of one per core would queue them.
    svr.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
    // Needs the server made above, and comes before listening so that no request finds a route
    // absent.
    routes();
    // The library listens with a backlog of 5: a burst of connections (an HTTP/2 front opens one
    // per request in flight) would see some dropped and retried a second later. The socket is noted
    // as it is made and listened on again with room for every thread.
    int listening = -1;
    svr.set_socket_options([&listening](socket_t sock) {
        httplib::default_socket_options(sock);
        listening = int(sock);
    });
    // Port 0 or less asks the system for any free one; a failed bind gives -1 either way.
    m_port = m_options.port > 0 ? (svr.bind_to_port(m_options.bind, m_options.port) ? m_options.port : -1)
                                : svr.bind_to_any_port(m_options.bind);
    if (m_port <= 0)
        throw std::runtime_error("não foi possível abrir " + m_options.bind + ":" +
                                 std::to_string(m_options.port));
    // A second listen() on the same socket only changes its backlog, here to 192.
    if (listening >= 0)
        ::listen(listening, int(kServerThreads) * 2);
    // Set before any thread starts, because the arrivals loop, the gathering and the slow answers
    // all give up when it is false.
    m_running = true;
    m_thread = std::thread([&svr] { svr.listen_after_bind(); });
    // A stop() before the loop runs would be lost and leave the thread serving forever.
    while (!svr.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (m_options.arrivalSeconds > 0) {
        m_arrivals = std::thread([this] {
            auto due = std::chrono::steady_clock::now() + std::chrono::seconds(m_options.arrivalSeconds);
            while (m_running) {
                // Short naps instead of one long sleep, so stop() need not wait out the whole
                // interval.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (std::chrono::steady_clock::now() >= due) {
                    const long long id = arriveOrder();
                    if (m_options.onLog)
                        m_options.onLog(clock() + " novo pedido chegou: " + std::to_string(id));
                    // Counted from the last due time, not from now, so the naps add no drift: with
                    // 10 seconds, orders are due at 10, 20 and 30.
                    due += std::chrono::seconds(m_options.arrivalSeconds);
                }
            }
        });
    }
}

// A count of 0 or less turns gathering off.
void Simulator::setGather(int count, int ms)
{
    std::lock_guard lock(m_gatherMutex);
    m_gatherCount = count;
    m_gatherMs = ms;
}

// Holds requests back until enough are in flight together. With a count of 4, three wait and the
// fourth opens a new generation that frees them all; if it never comes, each goes on after
// m_gatherMs.
void Simulator::gather(int inFlight)
{
    std::unique_lock lock(m_gatherMutex);
    if (m_gatherCount <= 0)
        return;
    const int generation = m_gatherGeneration;
    if (inFlight >= m_gatherCount) {
        ++m_gatherGeneration;
        m_gatherCv.notify_all();
        return;
    }
    // Comparing generations tells a real release from a spurious wake-up.
    m_gatherCv.wait_for(lock, std::chrono::milliseconds(m_gatherMs),
                        [&] { return m_gatherGeneration != generation || !m_running; });
}

// A generation instead of a flag frees just the commits held now; a later one waits for the next
// release.
void Simulator::releaseHeld()
{
    std::lock_guard lock(m_holdMutex);
    ++m_holdGeneration;
    m_holdCv.notify_all();
}

// Can be called again or without start(), as each step checks for something to stop. The waits
// must end before the joins, or a handler still waiting would keep the server thread from
// finishing.
void Simulator::stop()
{
    m_running = false;
    releaseHeld();
    {
        // Nothing changes under this lock, but taking it ensures that a request between its check
        // of m_running and its wait does not miss the wake-up.
        std::lock_guard lock(m_gatherMutex);
        m_gatherCv.notify_all();
    }
    if (m_impl->server)
        m_impl->server->stop();
    if (m_thread.joinable())
        m_thread.join();
    if (m_arrivals.joinable())
        m_arrivals.join();
}

// Gives a copy, so the caller can read it while further requests come in.
std::vector<Request> Simulator::requests() const
{
    std::lock_guard lock(m_logMutex);
    return m_requests;
}

std::vector<std::string> Simulator::requestLog() const
{
    std::lock_guard lock(m_logMutex);
    return m_log;
}

void Simulator::clearLog()
{
    std::lock_guard lock(m_logMutex);
    m_requests.clear();
    m_log.clear();
}

size_t Simulator::feedSize() const
{
    return m_store->feedSize();
}

long long Simulator::arriveOrder()
{
    return m_store->arrive();
}

long long Simulator::cancelOrder(long long orderId, const std::string& status, const std::string& date)
{
    return m_store->cancel(orderId, status, date);
}

// A status of 0 or less removes the entry. The key is the id's text as it stands in the path, not
// its number.
void Simulator::setOrderStatusFor(const std::string& orderId, int status)
{
    std::lock_guard lock(m_forcedMutex);
    if (status > 0)
        m_orderStatusFor[orderId] = status;
    else
        m_orderStatusFor.erase(orderId);
}

// An empty body brings back the store's own feed.
void Simulator::setFeedBody(const std::string& body)
{
    std::lock_guard lock(m_forcedMutex);
    m_feedBody = body;
}

void Simulator::setOrderBodyFor(const std::string& orderId, const std::string& body)
{
    std::lock_guard lock(m_forcedMutex);
    if (!body.empty())
        m_orderBodyFor[orderId] = body;
    else
        m_orderBodyFor.erase(orderId);
}

void Simulator::setCookie(const std::string& cookie)
{
    std::lock_guard lock(m_forcedMutex);
    m_cookie = cookie;
}

void Simulator::record(Request r, const std::string& line)
{
    {
        std::lock_guard lock(m_logMutex);
        m_requests.push_back(std::move(r));
        m_log.push_back(line);
    }
    // Called outside the lock, so the callback may read the log itself. Server threads can call it
    // at the same time, so it must cope with that.
    if (m_options.onLog)
        m_options.onLog(line);
}

void Simulator::routes()
{
    httplib::Server& svr = *m_impl->server;
    // Each request is recorded before its answer is written, so a client that has its answer
    // finds it in the log.
    auto logged = [this](auto fn) {
        // `fn` is captured by value because the wrapper outlives routes().
        return [this, fn](const httplib::Request& req, httplib::Response& res) {
            fn(req, res);
            {
                std::lock_guard lock(m_forcedMutex);
                if (!m_cookie.empty())
                    res.set_header("Set-Cookie", m_cookie);
            }
            // Only successful GET answers are cut; -1 is a status the handler left unset. A cut
            // wins over trickling, which applies to any method.
            if (const Cut cut = m_cut;
                cut != Cut::None && req.method == "GET" && (res.status == -1 || res.status == 200))
                cutOff(res, cut);
            else if (const int ms = m_trickleMs; ms > 0)
                trickle(res, ms);
            // A cut or trickled answer has moved its body into the provider by now, so its log
            // line carries no byte count.
            recordRequest(req, res, true);
        };
    };

    svr.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        // Requests in flight are counted only while a latency or gathering is set, so the maximum
        // stays as it was otherwise.
        if (const int ms = m_latencyMs; ms > 0 || m_gatherCount > 0) {
            const int now = ++m_inFlight;
            // Raises the maximum without a lock. With now = 5 and 3 seen, a thread that stores 4
            // in between makes the exchange fail and reload, and it is tried again; had it stored
            // 6, the loop would end.
            for (int seen = m_maxInFlight; now > seen && !m_maxInFlight.compare_exchange_weak(seen, now);)
                ;
            gather(now);
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            --m_inFlight;
        }
        // Checked after the delay, so refused requests are slow too. Handled skips the routes and
        // their wrapper, so the refusal has to be recorded here.
        if (req.get_header_value("integration-token") != m_options.token) {
            answerError(res, 403, "integration-token inválido");
            recordRequest(req, res, false);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    svr.Get("/v2/orders/feed", logged([this](const httplib::Request& req, httplib::Response& res) {
                if (forced(res, m_feedStatus, m_garbage))
                    return;
                {
                    std::lock_guard lock(m_forcedMutex);
                    if (!m_feedBody.empty())
                        return res.set_content(m_feedBody, kJson);
                }
                int limit = -1;
                if (req.has_param("limit") && !req.get_param_value("limit").empty()) {
                    const std::string text = req.get_param_value("limit");
                    // Digits alone and at most six of them, so stoi can neither throw nor
                    // overflow; a minus sign is refused as well.
                    if (text.find_first_not_of("0123456789") != std::string::npos || text.size() > 6)
                        return answerError(res, 400, "limit inválido");
                    limit = std::stoi(text);
                }
                res.set_content(m_store->feedJson(limit), kJson);
            }));

    svr.Put("/v2/orders/feed/commit", logged([this](const httplib::Request& req, httplib::Response& res) {
                // A status forced here leaves the feed untouched, unlike m_afterCommitStatus
                // below.
                if (forced(res, m_putStatus, false))
                    return;
                const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(req.body));
                if (!doc.isArray())
                    return answerError(res, 400, "corpo do commit inválido");
                // All ids are gathered before any is taken, so one bad entry refuses the whole
                // commit and the feed stays whole.
                std::vector<long long> ids;
                for (const QJsonValue& v : doc.array()) {
                    const QJsonValue id = v.toObject().value(QLatin1String("id"));
                    if (!id.isDouble())
                        return answerError(res, 400, "id do commit inválido");
                    ids.push_back(id.toInteger());
                }
                const size_t taken = m_store->commit(ids);
                // Zero means that none of the ids was on the feed. If one of two was still there,
                // taken is 1 and the commit succeeds.
                if (taken == 0 && m_repeatedCommitStatus > 0)
                    return answerError(res, m_repeatedCommitStatus, "entrada já retirada do feed");
                // The events are already off the feed, so a client that times out here will not
                // see them again.
                if (const int ms = m_commitLatencyMs; ms > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                const int after = m_afterCommitStatus;
                // Negative holds the answer, 0 or 204 is the normal success, and any other value
                // is an error for a commit that did take effect.
                if (after < 0) {
                    // Acted, and the answer does not come while held: by then the client has given up.
                    std::unique_lock lock(m_holdMutex);
                    const int generation = m_holdGeneration;
                    m_holdCv.wait(lock, [&] { return m_holdGeneration != generation; });
                    return answerError(res, 500, "resposta retida pelo simulador");
                }
                if (after > 0 && after != 204)
                    return answerError(res, after, "status forçado após o commit");
                res.status = 204;
            }));

    // Must come after the feed route: the server takes the first match, and "feed" would pass as
    // an order id here.
    svr.Get(R"(/v2/orders/([^/]*))", logged([this](const httplib::Request& req, httplib::Response& res) {
                if (const int ms = m_orderLatencyMs; ms > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                // A status or garbage set for all orders comes before one set for this order, then
                // a replaced body, then the store.
                if (forced(res, m_orderStatus, m_garbage))
                    return;
                {
                    std::lock_guard lock(m_forcedMutex);
                    const auto it = m_orderStatusFor.find(req.matches[1]);
                    if (it != m_orderStatusFor.end() && forced(res, it->second, false))
                        return;
                    if (const auto body = m_orderBodyFor.find(req.matches[1]); body != m_orderBodyFor.end())
                        return res.set_content(body->second, kJson);
                }
                std::string body;
                // An id that is not a number gets the same 404 as an unknown one.
                if (!m_store->orderJson(req.matches[1], body))
                    return answerError(res, 404, "pedido não encontrado");
                res.set_content(body, kJson);
            }));

    // Checks that the order exists and the body is a JSON object, but stores nothing; tests look
    // at the recorded request instead.
    svr.Put(R"(/v2/orders/([^/]*)/(tracking|delivery|invoice))",
            logged([this](const httplib::Request& req, httplib::Response& res) {
                if (forced(res, m_putStatus, false))
                    return;
                if (!m_store->hasOrder(req.matches[1]))
                    return answerError(res, 404, "pedido não encontrado");
                if (!QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).isObject())
                    return answerError(res, 400, "corpo inválido");
                res.status = 204;
            }));

    // Registered last, as these patterns match every path. Wrapped like the others, so unknown
    // paths show up in the log too.
    auto notFound = logged([](const httplib::Request&, httplib::Response& res) {
        answerError(res, 404, "caminho desconhecido");
    });
    svr.Get(".*", notFound);
    svr.Put(".*", notFound);
    svr.Post(".*", notFound);
    svr.Delete(".*", notFound);
}

void Simulator::cutOff(httplib::Response& res, Cut cut)
{
    // The status line and the full Content-Length go out, then half the body, then the server
    // closes the connection or falls silent (until it is stopped or a few seconds have passed).
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    const std::string type = res.get_header_value("Content-Type");
    // The provider call below sets the type again, so the old header goes to avoid sending it
    // twice.
    res.headers.erase("Content-Type");
    // The provider runs after the handler has returned, so it shares ownership of the body. Of 100
    // bytes announced, 50 are sent, and returning false ends the connection.
    res.set_content_provider(
        body->size(), type, [this, body, cut](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset == 0)
                sink.write(body->data(), body->size() / 2);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (cut == Cut::Stall && m_running && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return false;
        });
}

void Simulator::trickle(httplib::Response& res, int ms)
{
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    // An answer without a body, such as a 204, has nothing to trickle, so it becomes a 200 with a
    // short text.
    if (body->empty()) {
        res.status = 200;
        *body = errorBody(200, "resposta lenta do simulador");
    }
    std::string type = res.get_header_value("Content-Type");
    res.headers.erase("Content-Type");
    if (type.empty())
        type = kJson;
    // Sends one byte per call, and the server calls again with the next offset until the length is
    // reached: 100 bytes at 50 ms take about five seconds.
    res.set_content_provider(
        body->size(), type, [this, body, ms](size_t offset, size_t, httplib::DataSink& sink) {
            const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            // Sleeps in small steps so that stop() ends a slow answer early.
            while (m_running && std::chrono::steady_clock::now() < due)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return m_running && sink.write(body->data() + offset, 1);
        });
}

void Simulator::recordRequest(const httplib::Request& req, const httplib::Response& res, bool tokenOk)
{
    // A handler that only set content leaves the status for the server to fill in: 200.
    const int status = res.status == -1 ? 200 : res.status;
    // The target includes the query string, so a test can check the limit that was asked for.
    Request r{req.method, req.target, req.body, tokenOk, status, req.get_header_value("Cookie")};
    std::string line = clock() + " " + req.method + " " + req.target + " -> " + std::to_string(status);
    if (!tokenOk)
        line += " (integration-token inválido)";
    else if (!res.body.empty())
        line += " (" + std::to_string(res.body.size()) + " bytes)";
    record(std::move(r), line);
}

} // namespace zorusim
