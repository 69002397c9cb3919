// The watch's logic: when silence raises the alarm and when it repeats, how old the oldest order is.
#include "orders/silence_alarm.h"
#include "orders/waiting_age.h"

#include <gtest/gtest.h>

using orders::SilenceAlarm;
using Action = SilenceAlarm::Action;

namespace {

const QDateTime kStart = QDateTime(QDate(2024, 3, 5), QTime(14, 0), Qt::UTC);

QDateTime at(int secs)
{
    return kStart.addSecs(secs);
}

} // namespace

TEST(SilenceAlarm, RaisesAfterTheSilenceRepeatsEveryAsManyMinutesAndRecoversOnce)
{
    SilenceAlarm alarm(kStart, 0);
    // alertaoffline 5, timerapi 35: the alarm at 5 minutes without a list, then every 5 minutes.
    const struct {
        int secs;
        bool list;
        Action expected;
    } steps[] = {
        {60, true, Action::None},   {359, false, Action::None},   {360, false, Action::Raise},
        {361, false, Action::None}, {659, false, Action::None},   {660, false, Action::Repeat},
        {900, false, Action::None}, {960, false, Action::Repeat}, {970, true, Action::Recovered},
        {1005, true, Action::None}, {1304, false, Action::None},  {1305, false, Action::Raise},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.secs);
        const Action a =
            s.list ? alarm.listGot(at(s.secs), s.secs * 1000LL) : alarm.check(5, 35, s.secs * 1000LL);
        EXPECT_EQ(a, s.expected);
    }
    EXPECT_TRUE(alarm.raised());
    EXPECT_EQ(alarm.lastList(), at(1005));
}

TEST(SilenceAlarm, ALongPollingIntervalIsNotTakenForSilence)
{
    // alertaoffline 1 with timerapi 600: a list is due only every ten minutes.
    const struct {
        int alertMinutes;
        int intervalSecs;
        int firstAlarmSecs;
    } cases[] = {{1, 35, 95}, {1, 600, 660}, {5, 600, 660}, {60, 1800, 3600}, {5, 35, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.intervalSecs);
        SilenceAlarm alarm(kStart, 0);
        EXPECT_EQ(alarm.check(c.alertMinutes, c.intervalSecs, (c.firstAlarmSecs - 1) * 1000LL), Action::None);
        EXPECT_EQ(alarm.check(c.alertMinutes, c.intervalSecs, c.firstAlarmSecs * 1000LL), Action::Raise);
    }
}

// The computer's clock set an hour back or forward between two lists: the silence is what the
// monotonic clock measured, and the wall time is only shown.
TEST(SilenceAlarm, AClockSetBackOrForwardRaisesNoFalseAlarmAndHidesNoRealOne)
{
    for (const int shift : {-3600, 3600}) {
        SCOPED_TRACE(shift);
        zclock::ManualClock clock(kStart);
        SilenceAlarm alarm(zclock::now());
        clock.advanceSecs(60);
        alarm.listGot(zclock::now());
        clock.set(zclock::now().addSecs(shift));
        clock.advanceSecs(60);
        EXPECT_EQ(alarm.check(5, 35), Action::None) << "a minute of silence";
        clock.advanceSecs(4 * 60);
        EXPECT_EQ(alarm.check(5, 35), Action::Raise) << "five minutes of silence";
        EXPECT_EQ(alarm.lastList(), kStart.addSecs(60));
    }
}

TEST(SilenceAlarm, TextsGiveTheLocalTimeOfTheLastListAndOfTheReturn)
{
    const QDateTime local(QDate(2024, 3, 5), QTime(9, 7, 59));
    EXPECT_EQ(orders::silenceText(local), QStringLiteral("SEM RECEBER PEDIDOS DA ZORU DESDE 09:07"));
    EXPECT_EQ(orders::silenceOverText(local),
              QStringLiteral("RECEBENDO PEDIDOS DA ZORU NOVAMENTE DESDE 09:07"));
}

TEST(WaitingAge, TheFeedDateIsReadWholeWithItsZone)
{
    const struct {
        const char* date;
        QDateTime utc; // invalid: no moment
    } cases[] = {
        {"2024-03-05T14:30:00.000Z", QDateTime(QDate(2024, 3, 5), QTime(14, 30), Qt::UTC)},
        {"2024-03-05T14:30:00Z", QDateTime(QDate(2024, 3, 5), QTime(14, 30), Qt::UTC)},
        {"2024-03-05T11:30:00.000-03:00", QDateTime(QDate(2024, 3, 5), QTime(14, 30), Qt::UTC)},
        {"2024-03-05T14:30:00", QDateTime(QDate(2024, 3, 5), QTime(14, 30), Qt::UTC)},
        {"2024-03-05", QDateTime()},
        {"", QDateTime()},
        {"ontem", QDateTime()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        const QDateTime t = orders::feedMoment(QString::fromLatin1(c.date));
        EXPECT_EQ(t.isValid(), c.utc.isValid());
        if (c.utc.isValid())
            EXPECT_EQ(t.toMSecsSinceEpoch(), c.utc.toMSecsSinceEpoch());
    }
}

TEST(WaitingAge, TheOldestOfTheRowsGivesTheAgeInWholeMinutes)
{
    const std::vector<FeedEntry> feed{
        {"1", "5531", "2024-03-05T14:16:30.000Z", "CREATED"},
        {"2", "5532", "2024-03-05T14:01:00.000Z", "CREATED"}, // the oldest, not a pending row below
        {"3", "5533", "2024-03-05T14:05:01.000Z", "CONFIRMED"},
        {"4", "5534", "sem data", "CREATED"},
    };
    const orders::EntryMoments moments = orders::entryMoments(feed);
    EXPECT_EQ(moments.size(), 3);
    auto row = [](const char* zoruId) { return orders::ListedOrder{zoruId, "x", "CREATED", "Criado"}; };
    const QDateTime now(QDate(2024, 3, 5), QTime(14, 16), Qt::UTC);
    EXPECT_EQ(orders::oldestWaitMinutes({row("1"), row("3"), row("4")}, moments, now), 10);
    EXPECT_EQ(orders::oldestWaitMinutes({row("1")}, moments, now), 0); // ahead of this clock
    EXPECT_EQ(orders::oldestWaitMinutes({row("4")}, moments, now), std::nullopt);
    EXPECT_EQ(orders::oldestWaitMinutes({}, moments, now), std::nullopt);

    // "More than alertaminutos": 10 whole minutes is not yet too long for 10.
    EXPECT_FALSE(orders::waitsTooLong(10, 10));
    EXPECT_TRUE(orders::waitsTooLong(11, 10));
    EXPECT_FALSE(orders::waitsTooLong(std::nullopt, 1));
    EXPECT_EQ(orders::waitingTooLongText(14), QStringLiteral("HÁ PEDIDO ESPERANDO HÁ 14 MIN"));
}

// The waits count on the monotonic clock from the first list. The computer's clock is set back or
// forward between two lists (or, as through a suspend, moves while the monotonic clock stands):
// an order listed before keeps its true wait, and one listed after gets its own, so the limit of
// ten minutes is passed when the orders have truly waited that long, never by the clock's move.
TEST(WaitingAge, AClockSetBackOrForwardRaisesNoFalseAlarmAndHidesNoRealOne)
{
    constexpr int kLimit = 10;
    const QDateTime hubStart(QDate(2024, 3, 5), QTime(14, 0), Qt::UTC);
    const struct {
        const char* what;
        qint64 wallShift; // the workstation's clock moved by this much between the lists
        qint64 monoSecs;  // the monotonic clock runs this much after the move
        qint64 hubSecs;   // the hub's time runs this much meanwhile
        int oldMinutes;   // the wait of the order 5 min old at the first list
        int newMinutes;   // the wait of an order that came a minute before the second list
    } cases[] = {
        {"no move", 0, 7 * 60, 7 * 60, 15, 1},
        {"an hour back", -3600, 7 * 60, 7 * 60, 15, 1},
        {"an hour forward", 3600, 7 * 60, 7 * 60, 15, 1},
        {"a minute forward", 60, 7 * 60, 7 * 60, 15, 1},
        {"a day back", -86400, 7 * 60, 7 * 60, 15, 1},
        {"back, at the limit", -3600, 2 * 60, 2 * 60, 10, 1},
        {"forward, at the limit", 3600, 2 * 60, 2 * 60, 10, 1},
        // The monotonic clock stood still for two hours the hub ran: the count catches up with the
        // new order's moment: the old order's wait is short by the new one's minute at most.
        {"a suspend", 0, 0, 2 * 3600, 127, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zclock::ManualClock clock(hubStart);
        orders::WaitClock waits;
        const orders::EntryMoments first{{"old", hubStart.addSecs(-5 * 60)}};
        waits.listed(first);
        auto row = [](const char* zoruId) { return orders::ListedOrder{zoruId, "x", "CREATED", "Criado"}; };
        EXPECT_EQ(orders::oldestWaitMinutes({row("old")}, first, waits.now()), 5);

        clock.advanceSecs(3 * 60);
        clock.set(clock.current().addSecs(c.wallShift));
        EXPECT_EQ(orders::oldestWaitMinutes({row("old")}, first, waits.now()), 8) << "before the next list";
        clock.set(clock.current().addSecs(c.hubSecs - c.monoSecs)); // what the monotonic clock misses
        clock.advanceSecs(c.monoSecs);
        const QDateTime hubNow = hubStart.addSecs(3 * 60 + c.hubSecs);
        const orders::EntryMoments second{{"old", hubStart.addSecs(-5 * 60)}, {"new", hubNow.addSecs(-60)}};
        waits.listed(second);
        const std::optional<int> oldWait = orders::oldestWaitMinutes({row("old")}, second, waits.now());
        const std::optional<int> newWait = orders::oldestWaitMinutes({row("new")}, second, waits.now());
        EXPECT_EQ(oldWait, c.oldMinutes);
        EXPECT_EQ(newWait, c.newMinutes);
        EXPECT_EQ(orders::waitsTooLong(oldWait, kLimit), c.oldMinutes > kLimit);
        EXPECT_FALSE(orders::waitsTooLong(newWait, kLimit));
    }
}

// An entry dated ahead of the workstation's clock (a hub's bad date) moves the count no further
// than that clock: the other orders do not age by it.
TEST(WaitingAge, AnEntryFromTheFutureAgesNoOtherOrder)
{
    const QDateTime start(QDate(2024, 3, 5), QTime(14, 0), Qt::UTC);
    zclock::ManualClock clock(start);
    orders::WaitClock waits;
    EXPECT_FALSE(waits.now().isValid()) << "nothing to count to before the first list";
    waits.listed({{"old", start.addSecs(-60)}});
    clock.advanceSecs(60);
    const orders::EntryMoments moments{{"old", start.addSecs(-60)}, {"odd", start.addDays(1)}};
    waits.listed(moments);
    auto row = [](const char* zoruId) { return orders::ListedOrder{zoruId, "x", "CREATED", "Criado"}; };
    EXPECT_EQ(orders::oldestWaitMinutes({row("old")}, moments, waits.now()), 2);
    EXPECT_EQ(orders::oldestWaitMinutes({row("odd")}, moments, waits.now()), 0);
}

TEST(WaitText, ReadsAsAPersonSaysIt)
{
    const struct {
        int minutes;
        const char* text;
    } cases[] = {
        {0, "0 MIN"},
        {59, "59 MIN"},
        {60, "1 H"},
        {125, "2 H 05 MIN"},
        {23 * 60 + 59, "23 H 59 MIN"},
        {24 * 60, "1 DIA"},
        {2 * 24 * 60 - 1, "1 DIA"},
        {3 * 24 * 60 + 300, "3 DIAS"},
        {1465542, "1017 DIAS"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orders::waitText(c.minutes), QString::fromUtf8(c.text)) << c.minutes;
}
