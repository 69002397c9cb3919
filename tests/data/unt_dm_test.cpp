/*
 * Tests how IniConn takes its settings from ini files, opens the database and reports failure. A
 * test writes the files into a temporary program folder, calls IniConn on the data module, then
 * checks the connection's state and parameters and the message boxes that were kept. The files
 * must be in place before the call, since the settings are read during it. Cases that need a live
 * Firebird server begin with ZORU_REQUIRE_FIREBIRD; the starting state and the silent ports are
 * tested without one.
 */
#include "common/platform.h"
#include "data/unt_DM.h"
#include "support/firebird_env.h"
#include "support/tcp_tools.h"
#include "support/temp_exe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString kFalha = QStringLiteral(
    "FALHA NA CONEXÃO COM O BANCO DE DADOS VERIFIQUE SE O SERVIDOR DO VELCARION ESTÁ LIGADO!!!");

// Keeps the message boxes instead of showing them.
class RecordingPlatform : public Platform {
public:
    void playSound(const QString&) override {}
    bool isConnected(const QString&) override { return true; }
    void messageBox(const QString& text) override { boxes << text; }
    void printLines(const QStringList&) override {}
    void setBusy(bool) override {}
    QStringList boxes;
};

class IniConnTest : public ::testing::Test {
protected:
    // setPlatform hands back the platform it replaces. TearDown must restore it, because recorder
    // dies with the fixture and a pointer to it would dangle.
    void SetUp() override { previous = setPlatform(&recorder); }
    void TearDown() override { setPlatform(previous); }

    // The two-argument arg() fills both markers in one pass, so a %1 or %2 inside a value stays as
    // it is.
    void writeQuentar(const QString& servidor, const QString& caminho)
    {
        exe.write(
            QStringLiteral("quentar.ini"),
            QStringLiteral("[QUENTAR]\r\nservidor=%1\r\nCAMINHO=%2\r\n").arg(servidor, caminho).toUtf8());
    }

    void writePasswords(const QString& first, const QString& second)
    {
        exe.write(QStringLiteral("velcarion-zoru.ini"),
                  QStringLiteral("[zoruconfig]\r\norderlist=30\r\n[banco]\r\nsenha=%1\r\nsenhareserva=%2\r\n")
                      .arg(first, second)
                      .toUtf8());
    }

    // The database the open connection is attached to.
    QString attachedDatabase()
    {
        // Asks the server itself, so the answer does not depend on the parameter list.
        // ConsultaBanco is null until IniConn has connected, so call this only after that.
        dm.ConsultaBanco->execute(QStringLiteral("SELECT MON$DATABASE_NAME AS NOME FROM MON$DATABASE"));
        return dm.ConsultaBanco->asString(QStringLiteral("NOME"));
    }

    // QStringList equality compares position by position, so the tests fix the order of the
    // parameters as well as their values.
    QStringList expectedParams(const QString& servidor, const QString& caminho, const QString& senha) const
    {
        return {QStringLiteral("DriverID=FB"),        QStringLiteral("Protocol=TCPIP"),
                QStringLiteral("Server=") + servidor, QStringLiteral("DataBase=") + caminho,
                QStringLiteral("User_Name=SYSDBA"),   QStringLiteral("Password=") + senha,
                QStringLiteral("CharSet=ISO8859_1")};
    }

    TempExe exe;
    RecordingPlatform recorder;
    Platform* previous = nullptr;
    Tdm_Velcarion_Zoru dm;
};

TEST_F(IniConnTest, DataModuleStartsClosedWithoutStatement)
{
    ASSERT_TRUE(dm.ConexaoBanco);
    EXPECT_FALSE(dm.ConexaoBanco->connected());
    EXPECT_TRUE(dm.ConexaoBanco->params().isEmpty());
    EXPECT_FALSE(dm.ConsultaBanco);
}

TEST_F(IniConnTest, ConnectsWithTheFirstDefaultPassword)
{
    ZORU_REQUIRE_FIREBIRD();
    writeQuentar(fbtest::host(), fbtest::database());
    dm.IniConn();
    ASSERT_TRUE(dm.ConexaoBanco->connected());
    ASSERT_TRUE(dm.ConsultaBanco);
    EXPECT_EQ(dm.ConexaoBanco->params(), expectedParams(fbtest::host(), fbtest::database(), "plovendri"));
    EXPECT_EQ(attachedDatabase(), fbtest::database());
    EXPECT_TRUE(recorder.boxes.isEmpty());
}

TEST_F(IniConnTest, FirstPasswordRefusedSecondAcceptedShowsNothing)
{
    ZORU_REQUIRE_FIREBIRD();
    writeQuentar(fbtest::host(), fbtest::database());
    writePasswords(QStringLiteral("recusada"), fbtest::password());
    dm.IniConn();
    EXPECT_TRUE(dm.ConexaoBanco->connected());
    EXPECT_TRUE(dm.ConsultaBanco);
    // The list must now hold the second password, which shows that the retry replaced the first
    // entry.
    EXPECT_EQ(dm.ConexaoBanco->param(QStringLiteral("Password")), fbtest::password());
    EXPECT_TRUE(recorder.boxes.isEmpty());
}

TEST_F(IniConnTest, BothPasswordsRefusedShowsTheMessageOnce)
{
    ZORU_REQUIRE_FIREBIRD();
    writeQuentar(fbtest::host(), fbtest::database());
    writePasswords(QStringLiteral("recusada1"), QStringLiteral("recusada2"));
    dm.IniConn();
    EXPECT_FALSE(dm.ConexaoBanco->connected());
    EXPECT_FALSE(dm.ConsultaBanco);
    // Comparing the whole list checks text and count together: a box for each refused password
    // would give two entries and fail.
    EXPECT_EQ(recorder.boxes, QStringList{kFalha});
    // The fallback parameters stay in the list.
    EXPECT_EQ(dm.ConexaoBanco->params(), expectedParams(fbtest::host(), fbtest::database(), "recusada2"));
}

TEST_F(IniConnTest, WithoutQuentarIniUsesLocalhostAndTheFileBesideTheExecutable)
{
    ZORU_REQUIRE_FIREBIRD();
    ASSERT_TRUE(fbtest::makeServerWritable(exe.dir()));
    const QString path = QDir(exe.dir()).absoluteFilePath(QStringLiteral("QUENTAR.FDB"));
    FbConnection::createDatabase(QStringLiteral("localhost"), path, QStringLiteral("SYSDBA"),
                                 fbtest::password());
    dm.IniConn();
    ASSERT_TRUE(dm.ConexaoBanco->connected());
    EXPECT_EQ(dm.ConexaoBanco->params(), expectedParams(QStringLiteral("localhost"), path, "plovendri"));
    EXPECT_EQ(attachedDatabase(), path);
    dm.ConexaoBanco->close();
}

TEST_F(IniConnTest, OpenConnectionIsReopenedWithFreshSettings)
{
    ZORU_REQUIRE_FIREBIRD();
    writeQuentar(fbtest::host(), fbtest::database());
    dm.IniConn();
    ASSERT_TRUE(dm.ConexaoBanco->connected());
    EXPECT_EQ(attachedDatabase(), fbtest::database());

    writeQuentar(fbtest::host(), fbtest::databaseNone());
    dm.IniConn();
    ASSERT_TRUE(dm.ConexaoBanco->connected());
    // connected() would also be true for the old attachment left open; only the database name
    // shows that the second call moved to the new one.
    EXPECT_EQ(attachedDatabase(), fbtest::databaseNone());
    EXPECT_TRUE(recorder.boxes.isEmpty());
}

// Both attempts end within ten seconds, and the window's timers keep running meanwhile.
TEST_F(IniConnTest, ServerThatNeverAnswersGivesUpWithinTenSeconds)
{
    for (const auto mode : {SilentPort::Mode::AcceptsSilently, SilentPort::Mode::DropsConnects}) {
        // Both passes share one recorder, so without this the second would find two boxes.
        recorder.boxes.clear();
        SilentPort silent(mode);
        writeQuentar(QStringLiteral("127.0.0.1/%1").arg(silent.port()), QStringLiteral("/tmp/QUENTAR.FDB"));
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(10);
        QElapsedTimer clock;
        clock.start();
        dm.IniConn();
        const qint64 elapsed = clock.elapsed();
        EXPECT_LT(elapsed, 10000);
        // A 10 ms timer would ideally tick elapsed / 10 times, and more than a quarter of that is
        // required. After 8000 ms the ideal is 800 and the test needs over 200; a blocked event
        // loop leaves ticks at 0.
        EXPECT_GT(ticks, elapsed / 10 / 4);
        EXPECT_FALSE(dm.ConexaoBanco->connected());
        EXPECT_EQ(recorder.boxes, QStringList{kFalha});
    }
}

} // namespace
