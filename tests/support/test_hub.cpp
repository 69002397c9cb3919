/*
 * Brings up a simulator, with a TLS front before it on two of the roads, and points the hub
 * client's global addresses and keys at the one a test should talk to. The simulator starts first
 * because the front needs its port; the globals come last, once the address is known. Teardown
 * drops client connections, then stops the front, then the simulator.
 */
#include "test_hub.h"

#include "hub/hub_http.h"
#include "hub/hub_state.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <stdexcept>

TestHub::TestHub(HubRoad road, zorusim::Options options)
{
    options.bind = "127.0.0.1";
    options.port = 0;
    if (options.ordersDir.empty())
        options.ordersDir = ZORU_SOURCE_DIR "/sim/orders";
    // Worked out on every road, so even a plain HTTP hub needs the certificate script to succeed.
    const std::string cert = (simCertDir() + QStringLiteral("/server.pem")).toStdString();
    const std::string key = (simCertDir() + QStringLiteral("/server-key.pem")).toStdString();
    // A test may bring a certificate of its own (one a workstation must refuse).
    if (road == HubRoad::Https && options.certFile.empty()) {
        options.certFile = cert;
        options.keyFile = key;
    }
    m_sim = std::make_unique<zorusim::Simulator>(options);
    m_sim->start();
    CertificadoExtra.clear();
    if (road == HubRoad::Http2 || road == HubRoad::Http1Front) {
        m_frontDir = std::make_unique<QTemporaryDir>();
        m_front = std::make_unique<zorusim::TlsFront>(
            zorusim::TlsFront::Options{ZORU_SOURCE_DIR, m_frontDir->path().toStdString(), cert, key,
                                       m_sim->port(), road == HubRoad::Http2});
        m_front->start();
        m_frontPort = m_front->port();
        CertificadoExtra = simCertDir() + QStringLiteral("/ca.pem");
    }
    UrlProducao = UrlHomologacao = baseUrl();
    ChaveProducao = ChaveHomologacao = QString::fromStdString(options.token);
}

TestHub::~TestHub()
{
    // The simulator waits for kept-alive connections to close before it stops.
    hubhttp::dropConnections();
    stopFront();
    m_sim->stop();
}

void TestHub::stopFront()
{
    if (m_front)
        m_front->stop();
}

QString TestHub::baseUrl() const
{
    // The port number outlives stopFront(), so the address stays the front's and doesn't fall back
    // to the simulator.
    if (m_frontPort > 0)
        return QStringLiteral("https://127.0.0.1:%1/v2/orders/").arg(m_frontPort);
    return QString::fromStdString(m_sim->baseUrl());
}

const char* roadName(HubRoad road)
{
    switch (road) {
    case HubRoad::Http:
        return "HTTP";
    case HubRoad::Https:
        return "HTTPS, HTTP/1.1";
    case HubRoad::Http2:
        return "HTTPS, HTTP/2";
    case HubRoad::Http1Front:
        return "HTTPS front without HTTP/2";
    }
    return "?";
}

QString simCertDir()
{
    static QTemporaryDir dir;
    static bool made = false;
    // The flag is set after the script succeeds; a call that follows a failure runs it again.
    if (!made) {
        const int rc = QProcess::execute(QStringLiteral(ZORU_SOURCE_DIR "/scripts/sim-cert"), {dir.path()});
        if (rc != 0)
            throw std::runtime_error("scripts/sim-cert failed");
        made = true;
    }
    return dir.path();
}
