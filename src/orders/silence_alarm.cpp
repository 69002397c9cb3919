#include "orders/silence_alarm.h"

#include <algorithm>

namespace orders {

SilenceAlarm::Action SilenceAlarm::listGot(const QDateTime& at)
{
    m_lastList = at;
    if (!m_raised)
        return Action::None;
    m_raised = false;
    m_lastAlarm = QDateTime();
    return Action::Recovered;
}

SilenceAlarm::Action SilenceAlarm::check(const QDateTime& now, int alertMinutes, int intervalSecs)
{
    const qint64 alertSecs = qint64(std::max(1, alertMinutes)) * 60;
    const qint64 silentFor = m_lastList.secsTo(now);
    if (silentFor < std::max<qint64>(alertSecs, qint64(intervalSecs) + 60))
        return Action::None;
    if (!m_raised) {
        m_raised = true;
        m_lastAlarm = now;
        return Action::Raise;
    }
    if (m_lastAlarm.secsTo(now) >= alertSecs) {
        m_lastAlarm = now;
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
