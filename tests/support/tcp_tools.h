#pragma once

#include <QtGlobal>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A loopback port where a server seems to be but never answers.
class SilentPort {
public:
    enum class Mode {
        AcceptsSilently, // the connection is made, nothing is ever sent back
        DropsConnects,   // the accept queue is full, so connection attempts get no answer
    };
    explicit SilentPort(Mode mode);
    ~SilentPort();
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    quint16 m_port = 0;
};

// Forwards loopback connections to another loopback port until cut() drops them all, as a
// server that goes away does.
class TcpProxy {
public:
    explicit TcpProxy(quint16 targetPort);
    ~TcpProxy();
    quint16 port() const { return m_port; }
    void cut();
    // Stops (or resumes) forwarding while keeping every connection open.
    void freeze(bool on);
    // While on, what the clients send still reaches the server, and what the server sends back is
    // read and thrown away: requests are carried out, their answers lost on the way.
    void dropReplies(bool on) { m_dropReplies = on; }
    // Bytes of the server's thrown away so far.
    qint64 repliesDropped() const { return m_dropped; }

private:
    void run();

    quint16 m_target;
    quint16 m_port = 0;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_cut{false};
    std::atomic<bool> m_frozen{false};
    std::atomic<bool> m_dropReplies{false};
    std::atomic<qint64> m_dropped{0};
    std::thread m_thread;
};

// A loopback HTTP server that answers every request with `head` (status line and headers) and
// then `chunk` over and over, `limit` bytes of body at most, and holds the connection until the
// client hangs up: an answer that never ends, or one that announces more than ever comes.
class StreamingAnswer {
public:
    StreamingAnswer(std::string head, std::string chunk, qint64 limit);
    ~StreamingAnswer();
    quint16 port() const { return m_port; }
    // Body bytes written to the connections so far.
    qint64 bodyBytesSent() const { return m_sent; }

private:
    void run();
    void answer(int client);

    std::string m_head, m_chunk;
    qint64 m_limit;
    quint16 m_port = 0;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_sent{0};
    std::thread m_thread;
};
