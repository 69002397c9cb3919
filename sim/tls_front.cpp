/*
 * Runs a helper script as a child process that listens on a free loopback port and passes requests
 * to the upstream port. Readiness is found by trying to connect, not by reading output. Each
 * failed attempt is stopped and its output kept for the final exception, and port() has a value to
 * use only between a successful start() and stop().
 */
#include "tls_front.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <stdexcept>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace zorusim {

namespace {

// The probe socket closes on return, which frees the port for the front to bind.
int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        throw std::runtime_error("nenhuma porta livre em 127.0.0.1");
    return probe.serverPort();
}

// Tests the TCP connection alone, without a TLS handshake, for at most 200 ms.
bool accepts(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected(200);
}

} // namespace

TlsFront::TlsFront(Options options) : m_options(std::move(options))
{
}

TlsFront::~TlsFront()
{
    stop();
}

void TlsFront::start()
{
    std::string log;
    // The free port is taken by the front a moment after it was found: another run may take it
    // first, so a few ports are tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int port = freePort();
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        // Ends with the process that started it, even one that crashed.
#ifdef __linux__
        m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
        QStringList args{QString::fromStdString(m_options.stateDir), QString::number(port),
                         QString::number(m_options.upstreamPort), QString::fromStdString(m_options.certFile),
                         QString::fromStdString(m_options.keyFile)};
        if (!m_options.http2)
            args << QStringLiteral("http1");
        m_process->start(QString::fromStdString(m_options.sourceDir + "/scripts/h2-front"), args);
        // A script that cannot be run is no matter of ports, so this throws without another
        // attempt.
        if (!m_process->waitForStarted(5000))
            throw std::runtime_error("scripts/h2-front não iniciou");
        QElapsedTimer clock;
        clock.start();
        // An early exit, as when the port is taken, ends the wait before the ten seconds are up.
        while (m_process->state() == QProcess::Running && clock.elapsed() < 10000) {
            if (accepts(port)) {
                m_port = port;
                return;
            }
            QThread::msleep(10);
        }
        m_process->waitForFinished(1000);
        QFile errors(QString::fromStdString(m_options.stateDir + "/error.log"));
        // Replaces the text of the attempt before, so the exception carries the last one only.
        log = m_process->readAll().toStdString();
        if (errors.open(QIODevice::ReadOnly))
            log += errors.readAll().toStdString();
        stop();
    }
    throw std::runtime_error("a frente TLS (nginx) não subiu: " + log);
}

void TlsFront::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // Asks politely first and kills only after five seconds. A second stop() finds no process
        // and returns at once.
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(1000);
        }
    }
    m_process.reset();
    m_port = 0;
}

} // namespace zorusim
