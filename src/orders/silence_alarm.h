#pragma once

#include "common/clock.h"

#include <QDateTime>
#include <QString>

// The alarm a counter raises when the hub has given no list for too long: a station that quietly
// stops receiving orders is worse than one that says so.
namespace orders {

class SilenceAlarm {
public:
    enum class Action {
        None,
        Raise,     // first alarm of a silence
        Repeat,    // the silence goes on: the alarm again
        Recovered, // a list came after an alarm
    };

    // `since`: the moment the watch starts (the program's start), counted as the last list. Each
    // moment comes with its monotonic reading (zclock::monotonicMsecs()), by which every duration is
    // measured: a clock set back or forward raises no alarm and hides none. Wall time is shown.
    explicit SilenceAlarm(const QDateTime& since, qint64 sinceMono = zclock::monotonicMsecs())
        : m_lastList(since), m_lastListMono(sinceMono)
    {
    }

    // A refresh got a list at `at`.
    Action listGot(const QDateTime& at, qint64 atMono = zclock::monotonicMsecs());
    // Once a second, and after every refresh: whether the alarm is due now. The silence counts
    // once no list came for `alertMinutes`, and never sooner than one polling interval
    // (`intervalSecs`) and a minute after the last list, so a long interval is not taken for it.
    // Repeated every `alertMinutes` while it lasts.
    Action check(int alertMinutes, int intervalSecs, qint64 nowMono = zclock::monotonicMsecs());

    bool raised() const { return m_raised; }
    QDateTime lastList() const { return m_lastList; }

private:
    QDateTime m_lastList;
    qint64 m_lastListMono = 0;
    qint64 m_lastAlarmMono = 0;
    bool m_raised = false;
};

// "SEM RECEBER PEDIDOS DA ZORU DESDE HH:MM", with the local time of the last list.
QString silenceText(const QDateTime& lastList);
// The word that the orders come again.
QString silenceOverText(const QDateTime& at);

} // namespace orders
