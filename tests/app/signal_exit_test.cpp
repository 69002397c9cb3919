// The program ends when asked: SIGTERM and SIGINT, once the database client is loaded and the
// database reached (the client installs handlers of its own then), end it as "Sair" does, within
// seconds, also while the database server has stopped answering under an open attachment.
#include "common/errors.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "support/condition_wait.h"
#include "support/firebird_env.h"
#include "support/tcp_tools.h"
#include "support/test_hub.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// The counters that have shown a heartbeat in the database (0 while the table is not there yet).
int stationsSeen(const QString& db)
{
    try {
        FbConnection c;
        fbtest::configure(c, db);
        c.open();
        FbStatement s(c);
        s.execute(QStringLiteral("SELECT COUNT(*) AS N FROM ZORU_BALCOES"));
        return s.value(QStringLiteral("N")).toInt();
    } catch (const ZoruError&) {
        return 0;
    }
}

TEST(SignalExit, SignalsEndTheProgramOnceTheDatabaseWasReached)
{
    ZORU_REQUIRE_FIREBIRD();
    struct Case {
        int signal;
        bool freezeDatabase; // the server stops answering before the signal
    };
    for (const Case& c : {Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGTERM, true}}) {
        SCOPED_TRACE(testing::Message() << "signal " << c.signal << (c.freezeDatabase ? ", frozen" : ""));
        QTemporaryDir dir;
        ASSERT_TRUE(fbtest::makeServerWritable(dir.path()));
        const QString db = dir.filePath(QStringLiteral("farmacia.fdb"));
        fbtest::createFreshDatabase(db);
        TcpProxy proxy(3050);
        TestHub hub;

        const QString folder = dir.filePath(QStringLiteral("balcao"));
        QDir().mkpath(folder);
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZORU_PROGRAM), folder + QStringLiteral("/velcarion-zoru")));
        QFile ini(folder + QStringLiteral("/velcarion-zoru.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(
            QStringLiteral(
                "[zoruconfig]\r\ntimerapi=35\r\nhomolog=1\r\nkeyapi=%1\r\ndetails=0\r\n"
                "autoimprimir=0\r\nurl=%2\r\nconexao=http://127.0.0.1:%3\r\n[banco]\r\nsenha=%4\r\n")
                .arg(QString::fromLatin1(zorusim::kTokenPadrao), QString::fromStdString(hub.sim().baseUrl()))
                .arg(hub.sim().port())
                .arg(fbtest::password())
                .toUtf8());
        ini.close();
        QFile quentar(folder + QStringLiteral("/quentar.ini"));
        ASSERT_TRUE(quentar.open(QIODevice::WriteOnly));
        quentar.write(QStringLiteral("[Quentar]\r\nServidor=127.0.0.1/%1\r\nCaminho=%2\r\n")
                          .arg(proxy.port())
                          .arg(db)
                          .toUtf8());
        quentar.close();

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(folder);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(folder + QStringLiteral("/velcarion-zoru"), {});
        ASSERT_TRUE(program.waitForStarted(5000));
        // The first refresh's round has reached the database: the client is loaded, its
        // handlers installed.
        ASSERT_TRUE(waitUntil([&] { return stationsSeen(db) > 0; }, 60000));
        if (c.freezeDatabase)
            proxy.freeze(true);

        QElapsedTimer ending;
        ending.start();
        ::kill(pid_t(program.processId()), c.signal);
        const bool ended = program.waitForFinished(10000);
        const qint64 took = ending.elapsed();
        if (!ended) {
            program.kill();
            program.waitForFinished(5000);
        }
        EXPECT_TRUE(ended) << program.readAll().toStdString();
        EXPECT_LT(took, 8000);
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAll().toStdString();
        EXPECT_EQ(program.exitCode(), 0);
        proxy.cut();
    }
}

} // namespace
