/*
 * Checks reachability against a real loopback server, first listening, then closed on the same
 * port.
 */
#include "common/net.h"

#include <QTcpServer>
#include <gtest/gtest.h>

TEST(TcpReachable, ListeningAndClosedPortsOnLoopback)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const int port = server.serverPort();
    // The port in the address must win over the 80 passed beside it, with or without a scheme.
    EXPECT_TRUE(tcpReachable(QStringLiteral("http://127.0.0.1:%1").arg(port), 80, 3000));
    EXPECT_TRUE(tcpReachable(QStringLiteral("127.0.0.1:%1").arg(port), 80, 3000));
    server.close();
    EXPECT_FALSE(tcpReachable(QStringLiteral("http://127.0.0.1:%1").arg(port), 80, 3000));
    EXPECT_FALSE(tcpReachable(QString(), 80, 3000));
}
