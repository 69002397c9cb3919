/*
 * Times the silence since the last list and answers each call with what to announce: one raise,
 * repeats while it lasts, one recovery. Both calls share the raised flag, so an alarm ends only
 * when a list arrives.
 */
#include "orders/silence_alarm.h"

#include <algorithm>

namespace orders {

SilenceAlarm::Action SilenceAlarm::listGot(const QDateTime& at, qint64 atMono)
{
    m_lastList = at;
    m_lastListMono = atMono;
    if (!m_raised)
        return Action::None;
    m_raised = false;
    return Action::Recovered;
}

SilenceAlarm::Action SilenceAlarm::check(int alertMinutes, int intervalSecs, qint64 nowMono)
{
    const qint64 alertMs = qint64(std::max(1, alertMinutes)) * 60 * 1000;
    const qint64 silentFor = nowMono - m_lastListMono;
    // With alertMinutes 5 and intervalSecs 600 the threshold is max(300000, 660000) ms: the first
    // alarm waits 11 minutes, the repeats 5 each.
    if (silentFor < std::max<qint64>(alertMs, (qint64(intervalSecs) + 60) * 1000))
        return Action::None;
    if (!m_raised) {
        m_raised = true;
        m_lastAlarmMono = nowMono;
        return Action::Raise;
    }
    if (nowMono - m_lastAlarmMono >= alertMs) {
        m_lastAlarmMono = nowMono;
        return Action::Repeat;
    }
    return Action::None;
}

QString silenceText(const QDateTime& lastList)
{
    return QStringLiteral("SEM RECEBER PEDIDOS DA ZORU DESDE %1")
        .arg(lastList.toLocalTime().toString(QStringLiteral("HH:mm")));
}

QString silenceOverText(const QDateTime& at)
{
    return QStringLiteral("RECEBENDO PEDIDOS DA ZORU NOVAMENTE DESDE %1")
        .arg(at.toLocalTime().toString(QStringLiteral("HH:mm")));
}

} // namespace orders
