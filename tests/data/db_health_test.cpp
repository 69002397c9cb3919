// The program's one view of the database's health: the probes' backoff, one probe at a time, the
// word on the status line once per change; and the time a database that does not answer costs
// the work that runs by itself.
#include "data/db_health.h"
#include "data/unt_DM.h"
#include "support/tcp_tools.h"
#include "support/temp_exe.h"

#include <QElapsedTimer>
#include <QSignalSpy>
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
