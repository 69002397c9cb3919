/*
 * Answers whether a host accepts a TCP connection by opening one and dropping it without sending
 * data. The address is first split into host and port, then waitForSignal runs the attempt until
 * it connects, fails or times out.
 */
#include "common/net.h"

#include "common/wait.h"

#include <QTcpSocket>
#include <QUrl>

bool tcpReachable(const QString& address, int defaultPort, int timeoutMs)
{
    QString host;
    int port = defaultPort;
    const QString trimmed = address.trimmed();
    if (trimmed.contains(QLatin1String("://"))) {
        const QUrl url(trimmed);
        host = url.host();
        port = url.port(defaultPort);
    } else {
        const int colon = trimmed.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int p = colon > 0 ? trimmed.mid(colon + 1).toInt(&ok) : 0;
        host = ok ? trimmed.left(colon) : trimmed;
        if (ok)
            port = p;
    }
    if (host.isEmpty())
        return false;

    QTcpSocket socket;
    bool connected = false;
    waitForSignal(
        [&](const std::function<void()>& done) {
            QObject::connect(&socket, &QTcpSocket::connected, [&connected, done] {
                connected = true;
                done();
            });
            QObject::connect(&socket, &QTcpSocket::errorOccurred, [done] { done(); });
            socket.connectToHost(host, static_cast<quint16>(port));
        },
        timeoutMs);
    socket.abort();
    return connected;
}
