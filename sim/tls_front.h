#pragma once

#include <memory>
#include <string>

class QProcess;

namespace zorusim {

// Debian's nginx run by scripts/h2-front as a TLS front of a simulator on loopback: HTTP/2 offered
// beside HTTP/1.1, or HTTP/1.1 alone, on a free port of its own. For the tests and benchmarks; the
// front ends with this object, and with the process that made it.
class TlsFront {
public:
    struct Options {
        std::string sourceDir; // the project's folder (scripts/h2-front, sim/h2-front.conf)
        std::string stateDir;  // where its configuration and log go
        std::string certFile;
        std::string keyFile;
        int upstreamPort = 0;
        bool http2 = true;
    };

    explicit TlsFront(Options options);
    ~TlsFront();
    TlsFront(const TlsFront&) = delete;
    TlsFront& operator=(const TlsFront&) = delete;

    // Starts it and waits until it takes connections. Throws std::runtime_error with its log when
    // it does not come up.
    void start();
    void stop();
    int port() const { return m_port; }

private:
    Options m_options;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
};

} // namespace zorusim
