#include "test_hub.h"

#include "hub/hub_http.h"
#include "hub/hub_state.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <stdexcept>

TestHub::TestHub(bool tls, zorusim::Options options)
{
    options.bind = "127.0.0.1";
    options.port = 0;
    if (options.ordersDir.empty())
        options.ordersDir = ZORU_SOURCE_DIR "/sim/orders";
    if (tls) {
        options.certFile = (simCertDir() + QStringLiteral("/server.pem")).toStdString();
        options.keyFile = (simCertDir() + QStringLiteral("/server-key.pem")).toStdString();
    }
    m_sim = std::make_unique<zorusim::Simulator>(options);
    m_sim->start();
    UrlProducao = UrlHomologacao = baseUrl();
    ChaveProducao = ChaveHomologacao = QString::fromStdString(options.token);
    CertificadoExtra.clear();
}

TestHub::~TestHub()
{
    // The simulator waits for kept-alive connections to close before it stops.
    hubhttp::dropConnections();
    m_sim->stop();
}

QString TestHub::baseUrl() const
{
    return QString::fromStdString(m_sim->baseUrl());
}

QString simCertDir()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        const int rc = QProcess::execute(QStringLiteral(ZORU_SOURCE_DIR "/scripts/sim-cert"), {dir.path()});
        if (rc != 0)
            throw std::runtime_error("scripts/sim-cert failed");
        made = true;
    }
    return dir.path();
}
