#pragma once

#include "tls_front.h"
#include "zoru_sim.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// How a benchmark reaches the hub: plain HTTP; HTTPS straight to the simulator (HTTP/1.1, as a hub
// without HTTP/2); HTTPS through nginx in front of it (HTTP/2).
enum class Road { Http, Https, Http2 };
const char* roadName(Road road);

// The simulator with the sample orders on a free loopback port, reached over a road, with the hub
// client's homologation pair (URL and key) and its trust (CertificadoExtra) pointed at it.
class BenchHub {
public:
    BenchHub(int latencyMs, Road road);
    ~BenchHub();
    zorusim::Simulator& sim() { return *m_sim; }
    QString baseUrl() const { return m_baseUrl; }
    QString caFile() const; // the CA to trust for HTTPS
    void stop();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<zorusim::Simulator> m_sim;
    std::unique_ptr<zorusim::TlsFront> m_front;
    QString m_baseUrl;
};

std::unique_ptr<BenchHub> startBenchHub(int latencyMs, Road road = Road::Http);

// How long some work took and the longest gap of a 10 ms timer meanwhile (how long the window
// would not have responded).
struct Run {
    qint64 ms = 0;
    qint64 longestGapMs = 0;
};
Run measure(const std::function<void()>& work);

// The process's resident memory in kB, from /proc/self/status (-1 when it cannot be read).
long residentKb();
