// The program started as a shortcut or a start at login may start it: from a current folder that
// is not its own. Its sounds, its settings file and its log are still the ones beside it.
#include "common/diag_log.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/condition_wait.h"

namespace {

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(StartedElsewhere, FindsItsSoundsAndKeepsItsFilesBesideItself)
{
    QTemporaryDir root;
    const QString program = root.filePath(QStringLiteral("programa"));
    const QString startIn = root.filePath(QStringLiteral("outra pasta"));
    ASSERT_TRUE(QDir().mkpath(program) && QDir().mkpath(startIn));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZORU_PROGRAM), program + QStringLiteral("/velcarion-zoru")));
    for (const char* sound : {"alert.wav", "zoru2.wav"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZORU_BUILD_DIR "/") + QLatin1String(sound),
                                program + QLatin1Char('/') + QLatin1String(sound)));
    // No connection at start: the attention dialog comes up with alert.wav.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    {
        QFile ini(program + QStringLiteral("/velcarion-zoru.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[zoruconfig]\r\nhomolog=1\r\nkeyapi=chave-do-balcao\r\nestacao=BALCAO 3\r\n"
                                 "url=http://127.0.0.1:%1/v2/orders/\r\nconexao=http://127.0.0.1:%1\r\n")
                      .arg(closed)
                      .toUtf8());
    }

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(startIn);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program + QStringLiteral("/velcarion-zoru"), {});
    ASSERT_TRUE(p.waitForStarted(5000));

    const QString log =
        diaglog::fileFor(program + QStringLiteral("/velcarion-zoru.ini"), QDate::currentDate());
    const QString played = QStringLiteral("BALCAO 3 som: alert.wav tocado de ") +
                           QDir::toNativeSeparators(program + QStringLiteral("/alert.wav"));
    const bool heard = waitUntil([&] { return readText(log).contains(played); }, 30000);
    p.kill();
    p.waitForFinished(5000);
    ASSERT_TRUE(heard) << readText(log).toStdString() << "\n" << p.readAll().toStdString();
    EXPECT_TRUE(readText(log).contains(QStringLiteral("pasta atual ") + QDir::toNativeSeparators(startIn)));
    EXPECT_FALSE(readText(log).contains(QStringLiteral("chave-do-balcao")));
    // The settings file was read and repaired where it is; nothing was made in the current folder.
    EXPECT_TRUE(
        readText(program + QStringLiteral("/velcarion-zoru.ini")).contains(QStringLiteral("orderlist=")));
    EXPECT_TRUE(QDir(startIn).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}
