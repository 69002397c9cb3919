#include "pos_fixture.h"
#include "support/test_hub.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

// A workstation without the Firebird client library: the program still starts, lists the hub's
// orders and prints; a hand-off stops before the hub with a message that names the library. The
// database's server is never asked: what runs by itself knows the library is missing without a
// probe, which would cost every round its time-out where the server does not answer.
TEST(FirebirdClientMissing, ListAndPrintWorkAndTheHandOffSaysWhatIsMissing)
{
    QTemporaryDir notThere;
    const struct {
        const char* name;
        QString library;
    } cases[] = {
        {"no such file", notThere.filePath(QStringLiteral("libfbclient.so.2"))},
        // A library that loads but is not the client: the entry point is missing.
        {"not the client", QStringLiteral("libQt6Core.so.6")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        const size_t feedBefore = hub.sim().feedSize();
        QTemporaryDir folder;
        QTcpServer database;
        ASSERT_TRUE(database.listen(QHostAddress::LocalHost));
        {
            QFile ini(folder.filePath(QStringLiteral("quentar.ini")));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(QStringLiteral("[Quentar]\r\nServidor=127.0.0.1/%1\r\n")
                          .arg(database.serverPort())
                          .toLatin1());
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZORU_FBCLIENT"), c.library);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(HANDOFF_CHILD),
                {folder.path(), hub.baseUrl(), postest::uniqueOrderId(), QStringLiteral("list-and-print")});
        QStringList lines;
        QElapsedTimer t;
        t.start();
        while (!lines.contains(QStringLiteral("DONE")) && t.elapsed() < 60000 &&
               p.state() != QProcess::NotRunning) {
            p.waitForReadyRead(100);
            while (p.canReadLine())
                lines << QString::fromUtf8(p.readLine()).trimmed();
        }
        p.waitForFinished(10000);
        while (p.canReadLine())
            lines << QString::fromUtf8(p.readLine()).trimmed();

        ASSERT_TRUE(lines.contains(QStringLiteral("DONE"))) << lines.join(QLatin1Char('\n')).toStdString();
        // The child's own checks (its wait for the work left to run) held.
        EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral(":\\d+: Failure$"))).isEmpty())
            << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(lines.contains(QStringLiteral("LISTED:0")));
        EXPECT_TRUE(lines.contains(QStringLiteral("PRINTED:1")));
        const QStringList boxes = lines.filter(QRegularExpression(QStringLiteral("^BOX:")));
        ASSERT_EQ(boxes.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(
            boxes[0].startsWith(QStringLiteral("BOX:BIBLIOTECA DO FIREBIRD (fbclient) NÃO ENCONTRADA")));
        EXPECT_TRUE(boxes[0].contains(c.library)) << boxes[0].toStdString();
        EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("^(ERROR|MSG):"))).isEmpty());
        // The hub was not asked: the order is still on its feed.
        EXPECT_EQ(hub.sim().feedSize(), feedBefore);
        database.waitForNewConnection(0);
        EXPECT_FALSE(database.hasPendingConnections()) << "the database's server was asked";
    }
}
