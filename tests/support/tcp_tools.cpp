/*
 * Provides loopback TCP servers that misbehave on purpose: one stays silent, one relays until told
 * to cut, freeze or lose replies, and one streams a long answer. The relay and the streamer each
 * run a thread that blocks in poll without a time limit. To stop or freeze them, another thread
 * sets an atomic flag and then writes a byte to the wake pipe, in that order, so that the woken
 * thread sees the new value.
 */
#include "support/tcp_tools.h"

#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int listenOnLoopback(int backlog, quint16* port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the kernel choose a free port, which getsockname reads back below. On failure
    // the result is -1 and *port keeps its value.
    sockaddr_in a = loopback(0);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(fd, backlog) != 0)
        return -1;
    socklen_t len = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

int connectTo(quint16 port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Moves one read's worth, at most 16384 bytes. False means the stream ended or failed on either
// side, and the caller then drops the pair.
bool forward(int from, int to)
{
    char buf[16384];
    const ssize_t n = read(from, buf, sizeof(buf));
    if (n <= 0)
        return false;
    // write may take only part: of 10000 bytes it might accept 6000, and the next pass sends the
    // other 4000 from buf + 6000.
    for (ssize_t done = 0; done < n;) {
        const ssize_t w = write(to, buf + done, static_cast<size_t>(n - done));
        if (w <= 0)
            return false;
        done += w;
    }
    return true;
}

} // namespace

SilentPort::SilentPort(Mode mode)
{
    // Nobody ever accepts. With a queue of one, taken by our own connection, the kernel leaves
    // further connection attempts unanswered.
    m_listener = listenOnLoopback(mode == Mode::DropsConnects ? 0 : 16, &m_port);
    // This connects although nobody accepts, because the kernel completes the handshake for a
    // queued connection.
    if (mode == Mode::DropsConnects)
        m_filler = connectTo(m_port);
}

SilentPort::~SilentPort()
{
    if (m_filler >= 0)
        close(m_filler);
    if (m_listener >= 0)
        close(m_listener);
}

TcpProxy::TcpProxy(quint16 targetPort) : m_target(targetPort)
{
    m_listener = listenOnLoopback(16, &m_port);
    if (pipe(m_wake) != 0)
        m_wake[0] = m_wake[1] = -1;
    // The thread starts last, since run() uses the listener and the pipe at once.
    m_thread = std::thread([this] { run(); });
}

TcpProxy::~TcpProxy()
{
    m_stop = true;
    cut();
    // The pipe is closed only after the join, because run() polls its read end until it leaves the
    // loop.
    m_thread.join();
    close(m_wake[0]);
    close(m_wake[1]);
}

void TcpProxy::cut()
{
    // Final, as nothing resets the flag. The call returns without waiting: run() closes the
    // connections and the listener on its own thread.
    m_cut = true;
    const char c = 1;
    (void)!write(m_wake[1], &c, 1);
}

void TcpProxy::freeze(bool on)
{
    // The byte makes run() build its poll set again, without the pairs when freezing and with them
    // when resuming.
    m_frozen = on;
    const char c = 1;
    (void)!write(m_wake[1], &c, 1);
}

void TcpProxy::run()
{
    std::vector<std::pair<int, int>> pairs; // client, upstream
    while (!m_cut) {
        // Entry 0 is the wake pipe and entry 1 the listener; pair i follows at 2 + 2i and 3 + 2i,
        // so pair 1 sits at 4 and 5.
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        // Frozen: connections stay open and nothing moves, as a server that stops answering.
        const size_t polled = m_frozen ? 0 : pairs.size();
        for (size_t i = 0; i < polled; ++i) {
            fds.push_back({pairs[i].first, POLLIN, 0});
            fds.push_back({pairs[i].second, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0)
            break;
        if (m_cut)
            break;
        if (fds[0].revents & POLLIN) {
            // An unread byte would make every later poll return at once.
            char drain[16];
            (void)!read(m_wake[0], drain, sizeof drain);
        }
        // The listener is polled while frozen too, so new clients still connect then, but their
        // data waits.
        if (fds[1].revents & POLLIN) {
            const int client = accept(m_listener, nullptr, nullptr);
            const int upstream = connectTo(m_target);
            if (upstream < 0)
                close(client);
            else
                pairs.emplace_back(client, upstream);
        }
        // Frozen since the poll began: whatever arrived in the meantime was sent after the
        // freeze and must stay where it is.
        const size_t movable = m_frozen ? 0 : polled;
        // Only the pairs that were polled: one accepted just now has no entry yet.
        for (size_t i = 0; i < movable; ++i) {
            const pollfd& pc = fds[2 + 2 * i];
            const pollfd& pu = fds[3 + 2 * i];
            bool ok = true;
            // A hang-up or error also goes through the read, which delivers any remaining data
            // before it reports the end.
            if (pc.revents & (POLLIN | POLLHUP | POLLERR))
                ok = forward(pairs[i].first, pairs[i].second);
            if (ok && (pu.revents & (POLLIN | POLLHUP | POLLERR))) {
                // Reading the reply keeps the server from blocking on a full buffer, while the
                // client receives nothing.
                if (m_dropReplies) {
                    char buf[16384];
                    const ssize_t n = read(pairs[i].second, buf, sizeof(buf));
                    ok = n > 0;
                    if (ok)
                        m_dropped += n;
                } else {
                    ok = forward(pairs[i].second, pairs[i].first);
                }
            }
            if (!ok) {
                close(pairs[i].first);
                close(pairs[i].second);
                // Only marked here and erased after the loop: erasing now would shift the later
                // pairs away from their entries in fds.
                pairs[i] = {-1, -1};
            }
        }
        std::erase_if(pairs, [](const auto& p) { return p.first < 0; });
    }
    // Gone: every connection drops and nothing listens any more.
    for (const auto& [c, u] : pairs) {
        close(c);
        close(u);
    }
    close(m_listener);
    m_listener = -1;
}

StreamingAnswer::StreamingAnswer(std::string head, std::string chunk, qint64 limit)
    : m_head(std::move(head)), m_chunk(std::move(chunk)), m_limit(limit)
{
    m_listener = listenOnLoopback(16, &m_port);
    if (pipe(m_wake) != 0)
        m_wake[0] = m_wake[1] = -1;
    m_thread = std::thread([this] { run(); });
}

StreamingAnswer::~StreamingAnswer()
{
    // The flag comes before the byte, and the descriptors are closed only once the thread has
    // ended.
    m_stop = true;
    const char c = 1;
    (void)!write(m_wake[1], &c, 1);
    m_thread.join();
    close(m_listener);
    close(m_wake[0]);
    close(m_wake[1]);
}

void StreamingAnswer::run()
{
    while (!m_stop) {
        pollfd fds[] = {{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 || m_stop)
            break;
        if (fds[1].revents & POLLIN) {
            const int client = accept(m_listener, nullptr, nullptr);
            if (client >= 0) {
                // Clients are served one at a time; another waits in the listen queue until this
                // one's answer is over.
                answer(client);
                close(client);
            }
        }
    }
}

void StreamingAnswer::answer(int client)
{
    // The request itself does not matter: read up to the end of its headers.
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = read(client, buf, sizeof(buf));
        if (n <= 0)
            return;
        request.append(buf, size_t(n));
    }
    auto sendAll = [client](const char* data, size_t size) {
        for (size_t done = 0; done < size;) {
            // Without MSG_NOSIGNAL, sending to a client that hung up would raise SIGPIPE and end
            // the test program.
            const ssize_t w = send(client, data + done, size - done, MSG_NOSIGNAL);
            if (w <= 0)
                return false;
            done += size_t(w);
        }
        return true;
    };
    if (!sendAll(m_head.data(), m_head.size()))
        return;
    qint64 left = m_limit;
    // An empty chunk would never reduce what is left, so it skips the body and goes straight to
    // holding the connection.
    while (left > 0 && !m_stop && !m_chunk.empty()) {
        // The last piece is cut to fit: a limit of 10 with a chunk of 4 sends 4, 4 and 2 bytes.
        const size_t n = size_t(std::min<qint64>(left, qint64(m_chunk.size())));
        if (!sendAll(m_chunk.data(), n))
            return;
        // Counts body pieces sent in full; the head is not included.
        m_sent += qint64(n);
        left -= qint64(n);
    }
    // Held open until the client hangs up (or the server goes away).
    while (!m_stop) {
        pollfd fds[] = {{m_wake[0], POLLIN, 0}, {client, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 || m_stop)
            return;
        // Anything more the client sends is read and discarded; a result of 0 or less means it is
        // gone, and run() closes the socket.
        if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) && read(client, buf, sizeof(buf)) <= 0)
            return;
    }
}
