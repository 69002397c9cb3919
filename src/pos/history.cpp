#include "pos/history.h"

#include "common/text.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "pos/journal.h"
#include "pos/pos_writer.h"

#include <QDateTime>
#include <algorithm>

namespace pos {

namespace {

// A half-open range of CIRADO_EM: the server turns the texts into midnights, and the day never
// reaches the SQL text.
const char* const kHandOffsOfADay =
    "SELECT CODIGO, CIRADO_EM, ORDER_ID, ID, CLIENTE, NOME, VALORTOTAL, CANCELADO FROM PEDIDOSWEB "
    "WHERE CIRADO_EM >= :DESDE AND CIRADO_EM < :ATE "
    "ORDER BY CIRADO_EM DESC, CODIGO DESC";

QString isoDay(const QDate& d)
{
    return d.toString(Qt::ISODate);
}

void rollbackQuietly(FbConnection& c)
{
    try {
        c.rollback();
    } catch (...) {
        // A connection that has gone has nothing left to end.
    }
}

} // namespace

QString historyStateText(HistoryRow::State state)
{
    switch (state) {
    case HistoryRow::State::Sent:
        return QStringLiteral("Enviado");
    case HistoryRow::State::Cancelled:
        return QStringLiteral("Cancelado no PDV");
    case HistoryRow::State::Waiting:
        break;
    }
    return QStringLiteral("Aguardando gravação no PDV");
}

std::vector<HistoryRow> readHandOffs(FbConnection& c, const QDate& day, const QLocale& locale)
{
    std::vector<HistoryRow> out;
    c.startTransaction(FbConnection::Access::ReadOnly);
    try {
        FbStatement s(c);
        s.prepare(QLatin1String(kHandOffsOfADay));
        s.setText(QStringLiteral("DESDE"), isoDay(day));
        s.setText(QStringLiteral("ATE"), isoDay(day.addDays(1)));
        s.execute();
        out.reserve(size_t(s.rowCount()));
        for (s.first(); !s.eof(); s.next()) {
            HistoryRow r;
            r.time = timeText(s.value(QStringLiteral("CIRADO_EM")).toDateTime().time(), locale);
            r.orderId = s.asString(QStringLiteral("ORDER_ID"));
            r.hubCode = s.asString(QStringLiteral("ID"));
            r.customer = s.asString(QStringLiteral("CLIENTE"));
            if (r.customer.trimmed().isEmpty())
                r.customer = s.asString(QStringLiteral("NOME"));
            if (!s.isNull(QStringLiteral("VALORTOTAL")))
                r.total = moneyText(s.asDouble(QStringLiteral("VALORTOTAL")), locale);
            // As the duplicate check reads it: a row that does not count as sent frees the order.
            if (!countsAsSent(s.value(QStringLiteral("CANCELADO"))))
                r.state = HistoryRow::State::Cancelled;
            out.push_back(std::move(r));
        }
        c.commit();
    } catch (...) {
        rollbackQuietly(c);
        throw;
    }
    return out;
}

std::vector<HistoryRow> waitingRows(const std::vector<JournalEntry>& entries, const QDate& day,
                                    const QLocale& locale)
{
    std::vector<const JournalEntry*> newestFirst;
    for (const JournalEntry& e : entries)
        newestFirst.push_back(&e);
    std::stable_sort(
        newestFirst.begin(), newestFirst.end(),
        [](const JournalEntry* a, const JournalEntry* b) { return a->createdAt > b->createdAt; });
    std::vector<HistoryRow> out;
    for (const JournalEntry* e : newestFirst) {
        HistoryRow r;
        r.state = HistoryRow::State::Waiting;
        const QDateTime began = QDateTime::fromString(e->createdAt, Qt::ISODate);
        if (began.isValid())
            r.time = began.date() == day ? timeText(began.time(), locale) : clockText(began, locale);
        r.orderId = e->order.orderId;
        r.hubCode = e->order.id;
        r.customer = e->order.cliente;
        r.total = moneyText(e->order.valorTotal, locale);
        r.reason = e->lastError;
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<HistoryRow> mergeHistory(std::vector<HistoryRow> waiting, const std::vector<HistoryRow>& handOffs)
{
    waiting.insert(waiting.end(), handOffs.begin(), handOffs.end());
    return waiting;
}

} // namespace pos
