#include "common/busy.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

TEST(BusyGuard, DefersWorkUntilTheLastGuardEnds)
{
    int ran = 0;
    {
        BusyGuard outer;
        {
            BusyGuard inner;
            BusyGuard::whenIdle([&] { ++ran; });
        }
        EXPECT_TRUE(BusyGuard::active());
    }
    EXPECT_EQ(ran, 0); // runs after the handler unwinds
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1);
    BusyGuard::whenIdle([&] { ++ran; });
    EXPECT_EQ(ran, 2);
}

// The gate between operations: what is asked for during one runs after it, once per key (the
// latest request wins and takes its place at the end of the line), in the order asked; what is
// asked during a deferred one's own operation waits for that in turn.
TEST(BusyGuard, KeyedRequestsRunOnceAfterTheOperationAndTheLatestWins)
{
    QStringList ran;
    {
        BusyGuard refresh;
        BusyGuard::runOrDefer(QStringLiteral("minimize"), [&] { ran << "minimize 1"; });
        BusyGuard::runOrDefer(QStringLiteral("filter"), [&] { ran << "filter"; });
        BusyGuard::runOrDefer(QStringLiteral("minimize"), [&] { ran << "minimize 2"; });
        BusyGuard::whenIdle([&] { ran << "a"; });
        BusyGuard::whenIdle([&] { ran << "b"; });
        BusyGuard::runOrDefer(QStringLiteral("load"), [&] {
            BusyGuard load;
            BusyGuard::runOrDefer(QStringLiteral("refresh"), [&] { ran << "refresh"; });
            EXPECT_TRUE(ran.endsWith("b"));
            ran << "load";
        });
    }
    EXPECT_TRUE(ran.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, (QStringList{"filter", "minimize 2", "a", "b", "load", "refresh"}));
    EXPECT_FALSE(BusyGuard::active());

    ran.clear();
    BusyGuard::runOrDefer(QStringLiteral("filter"), [&] { ran << "now"; });
    EXPECT_EQ(ran, QStringList{"now"});
}

namespace {

// A handler of a window, as the gate sees it: counts its runs; `wanted` stands for a request that
// may stop standing while it waits (a minimize undone by a restore).
class Handler : public QObject {
public:
    int runs = 0;
    bool wanted = true;
    bool stillWanted() const { return wanted; }
    void handle()
    {
        if (BusyGuard::deferIfBusy(this, QStringLiteral("handle"), &Handler::handle, &Handler::stillWanted))
            return;
        ++runs;
    }
};

} // namespace

// A handler opens with the gate: idle, it goes on itself; during an operation it returns at once
// and runs once afterwards, unless the request no longer stands or its window is gone.
TEST(BusyGuard, AHandlerRunsItselfOrOnceAfterTheOperation)
{
    const struct {
        const char* name;
        bool busy;
        bool wantedAtTheEnd;
        bool deleted;
        int runsAtTheEnd; // of the two requests
    } cases[] = {
        {"idle", false, true, false, 2},
        {"busy", true, true, false, 1},
        {"busy, no longer wanted", true, false, false, 0},
        {"busy, window gone", true, true, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = std::make_unique<Handler>();
        {
            std::optional<BusyGuard> operation;
            if (c.busy)
                operation.emplace();
            h->handle();
            h->handle(); // asked twice during one operation: one run after it
            EXPECT_EQ(h->runs, c.busy ? 0 : 2);
            h->wanted = c.wantedAtTheEnd;
            if (c.deleted)
                h.reset();
        }
        QCoreApplication::processEvents(); // nothing to run, or the deferred run; no crash when gone
        if (h)
            EXPECT_EQ(h->runs, c.runsAtTheEnd);
        EXPECT_FALSE(BusyGuard::active());
    }
}
