/*
 * Puts up the local hub a benchmark talks to and supplies its measuring tools. The constructor
 * starts the simulator, adds a TLS front for HTTP/2, and then points the hub client's global URL,
 * key and extra CA at whichever of the two faces the client. Those globals are shared by the
 * process and are not put back on stop, so the hub built last is the one reached.
 */
#include "bench_hub.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

#include "hub/hub_http.h"
#include "hub/hub_state.h"

#include <QFile>
#include <QProcess>
#include <stdexcept>

const char* roadName(Road road)
{
    switch (road) {
    case Road::Http:
        return "HTTP";
    case Road::Https:
        return "HTTPS HTTP/1.1";
    case Road::Http2:
        return "HTTPS HTTP/2";
    }
    return "?";
}

BenchHub::BenchHub(int latencyMs, Road road)
{
    zorusim::Options o;
    o.ordersDir = ZORU_SOURCE_DIR "/sim/orders";
    o.latencyMs = latencyMs;
    // QProcess::execute returns -2 when the script cannot start and -1 when it crashes, so those
    // count as failure too.
    if (road != Road::Http &&
        QProcess::execute(QStringLiteral(ZORU_SOURCE_DIR "/scripts/sim-cert"), {m_dir.path()}) != 0)
        throw std::runtime_error("scripts/sim-cert failed");
    const std::string cert = m_dir.filePath(QStringLiteral("server.pem")).toStdString();
    const std::string key = m_dir.filePath(QStringLiteral("server-key.pem")).toStdString();
    // For Http2 the simulator gets no certificate, because the front presents it and forwards to
    // the simulator's port.
    if (road == Road::Https) {
        o.certFile = cert;
        o.keyFile = key;
    }
    m_sim = std::make_unique<zorusim::Simulator>(o);
    m_sim->start();
    m_baseUrl = QString::fromStdString(m_sim->baseUrl());
    if (road == Road::Http2) {
        m_front = std::make_unique<zorusim::TlsFront>(
            zorusim::TlsFront::Options{ZORU_SOURCE_DIR, m_dir.filePath(QStringLiteral("front")).toStdString(),
                                       cert, key, m_sim->port(), true});
        m_front->start();
        m_baseUrl = QStringLiteral("https://127.0.0.1:%1/v2/orders/").arg(m_front->port());
    }
    UrlHomologacao = m_baseUrl;
    ChaveHomologacao = QString::fromLatin1(o.token.c_str());
    CertificadoExtra = road == Road::Http ? QString() : caFile();
}

BenchHub::~BenchHub()
{
    stop();
}

QString BenchHub::caFile() const
{
    return m_dir.filePath(QStringLiteral("ca.pem"));
}

void BenchHub::stop()
{
    // The client lets go of its connections first, then the front stops, and last the simulator
    // behind it.
    hubhttp::dropConnections();
    if (m_front)
        m_front->stop();
    m_sim->stop();
}

std::unique_ptr<BenchHub> startBenchHub(int latencyMs, Road road)
{
    return std::make_unique<BenchHub>(latencyMs, road);
}

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // "VmRSS:   51200 kB" loses its six-character label and padding, and the field before the
    // space gives 51200.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

Run measure(const std::function<void()>& work)
{
    QElapsedTimer clock, sinceTick;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    ticker.start();
    clock.start();
    sinceTick.start();
    work();
    // The stretch since the last tick counts too: work that blocks for 200 ms without running the
    // event loop never ticks, yet reports a gap of about 200.
    return {clock.elapsed(), std::max(longest, sinceTick.elapsed())};
}
