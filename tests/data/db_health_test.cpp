// The program's one view of the database's health: the probes' backoff, one probe at a time, the
// word on the status line once per change; and the time a database that does not answer costs
// the work that runs by itself.
#include "common/diag_log.h"
#include "data/db_health.h"
#include "data/unt_DM.h"
#include "support/firebird_env.h"
#include "support/tcp_tools.h"
#include "support/temp_exe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <atomic>
#include <gtest/gtest.h>

namespace {

class DbHealthTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DbHealth::setClockForTests([this] { return now.load(); });
        health().resetForTests();
    }
    void TearDown() override
    {
        DbHealth::setClockForTests({});
        health().resetForTests();
    }
    static DbHealth& health() { return DbHealth::instance(); }
    // When, after a failure at the present moment, the next probe is first allowed (seconds).
    int nextProbeAfterFailure()
    {
        health().reportFailed();
        const qint64 failedAt = now;
        for (int s = 0; s <= 120; ++s) {
            now = failedAt + s * 1000;
            if (health().mayTry())
                return s;
        }
        return -1;
    }
    std::atomic<qint64> now{1'000'000};
};

TEST_F(DbHealthTest, ProbesBackOffUpToThePollingInterval)
{
    struct Case {
        int intervalSecs;
        std::vector<int> steps; // the wait before each probe after 1, 2, 3, 4 failures in a row
    };
    for (const Case& c : {Case{35, {5, 10, 30, 30}}, Case{8, {5, 8, 8, 8}}, Case{3, {3, 3, 3, 3}}}) {
        SCOPED_TRACE(c.intervalSecs);
        health().resetForTests();
        health().setLongestStepSecs(c.intervalSecs);
        std::vector<int> seen;
        for (size_t i = 0; i < c.steps.size(); ++i)
            seen.push_back(nextProbeAfterFailure());
        EXPECT_EQ(seen, c.steps);
        // An answer ends the backoff: the next failure starts from the first step again.
        health().reportAnswered();
        EXPECT_EQ(nextProbeAfterFailure(), c.steps.front());
    }
    health().setLongestStepSecs(35);
}

TEST_F(DbHealthTest, WhileDownOnlyOneCallerProbesAndTheOthersSkip)
{
    EXPECT_TRUE(health().mayTry());
    health().reportFailed();
    EXPECT_FALSE(health().mayTry());
    now += 5000;
    EXPECT_TRUE(health().mayTry());  // this caller probes
    EXPECT_FALSE(health().mayTry()); // the others skip while it is out
    health().reportAnswered();
    EXPECT_TRUE(health().mayTry());
    EXPECT_TRUE(health().mayTry());
}

TEST_F(DbHealthTest, ToldOncePerChange)
{
    QSignalSpy spy(&health(), &DbHealth::changed);
    health().reportFailed();
    health().reportFailed();
    now += 60000;
    ASSERT_TRUE(health().mayTry());
    health().reportFailed();
    health().reportAnswered();
    health().reportAnswered();
    ASSERT_EQ(spy.size(), 2);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_FALSE(spy.at(1).at(0).toBool());
}

// A server that takes the connection and never answers: the first background attempt pays the
// attach's bound, the ones after it give up at once until the probe is due; the operator's own
// attempt still tries.
TEST_F(DbHealthTest, ASilentServerCostsBackgroundWorkOneAttempt)
{
    SilentPort silent(SilentPort::Mode::AcceptsSilently);
    TempExe exe;
    exe.write(QStringLiteral("quentar.ini"),
              QStringLiteral("[Quentar]\r\nServidor=127.0.0.1/%1\r\nCaminho=/tmp/nada.fdb\r\n")
                  .arg(silent.port())
                  .toUtf8());
    auto timed = [](dm::OpenFor who) {
        FbConnection c;
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(dm::openSuiteDatabase(c, who));
        return t.elapsed();
    };
    EXPECT_GE(timed(dm::OpenFor::Background), 1000);
    EXPECT_TRUE(health().down());
    EXPECT_LT(timed(dm::OpenFor::Background), 200);
    EXPECT_LT(timed(dm::OpenFor::Background), 200);
    EXPECT_GE(timed(dm::OpenFor::Operator), 1000);
    now += 10000;
    EXPECT_GE(timed(dm::OpenFor::Background), 1000);
}

} // namespace

namespace {

// A change of the database's health leaves one line in the diagnostic log, however many probes
// find it as it was: down with the cause, then answering again.
TEST_F(DbHealthTest, EachChangeLeavesOneLogLine)
{
    ZORU_REQUIRE_FIREBIRD();
    TempExe exe;
    exe.write(QStringLiteral("velcarion-zoru.ini"),
              QStringLiteral("[banco]\r\nsenha=%1\r\n").arg(fbtest::password()).toUtf8());
    auto pointAt = [&](const QString& server) {
        exe.write(QStringLiteral("quentar.ini"), QStringLiteral("[Quentar]\r\nServidor=%1\r\nCaminho=%2\r\n")
                                                     .arg(server, fbtest::database())
                                                     .toUtf8());
    };
    quint16 refused = 0;
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost));
        refused = s.serverPort();
    }
    diaglog::open(exe.iniPath(), QStringLiteral("BALCAO 1"));
    pointAt(QStringLiteral("127.0.0.1/%1").arg(refused));
    FbConnection c;
    // Refused, then skipped, then each due probe refused again.
    for (int probe = 0; probe < 3; ++probe) {
        EXPECT_FALSE(dm::openSuiteDatabase(c));
        EXPECT_FALSE(dm::openSuiteDatabase(c));
        now += 60000;
    }
    pointAt(fbtest::host());
    EXPECT_TRUE(dm::openSuiteDatabase(c));
    c.close();
    EXPECT_TRUE(dm::openSuiteDatabase(c));
    c.close();
    ASSERT_TRUE(diaglog::flushForTests());
    diaglog::close();

    QFile f(diaglog::fileFor(exe.iniPath(), QDate::currentDate()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(f.readAll());
    const QStringList lines = log.split(QStringLiteral("\r\n")).filter(QStringLiteral(" banco: "));
    ASSERT_EQ(lines.size(), 2) << log.toStdString();
    EXPECT_TRUE(lines[0].endsWith(
        QStringLiteral("BALCAO 1 banco: o banco do PDV não responde: Servidor de banco de dados 127.0.0.1 "
                       "não responde na porta %1.")
            .arg(refused)))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(
        "BALCAO 1 banco: o banco do PDV responde de novo, após 180 s e 3 tentativa(s) sem resposta")))
        << lines[1].toStdString();
    EXPECT_FALSE(log.contains(fbtest::password()));
}

} // namespace
