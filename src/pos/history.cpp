#include "pos/history.h"

#include "common/text.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "data/own_schema.h"
#include "pos/journal.h"
#include "pos/pos_writer.h"

#include <QDateTime>
#include <algorithm>

namespace pos {

namespace {

// A half-open range of CIRADO_EM: the server turns the texts into midnights, and the day never
// reaches the SQL text.
// %1: whether the hub cancelled the order after it was sent, from the program's table of
// cancellations told (0 where the database has no such table).
const char* const kHandOffsOfADay =
    "SELECT CODIGO, CIRADO_EM, ORDER_ID, ID, CLIENTE, NOME, VALORTOTAL, CANCELADO, %1 AS NA_ZORU "
    "FROM PEDIDOSWEB P WHERE CIRADO_EM >= :DESDE AND CIRADO_EM < :ATE "
    "ORDER BY CIRADO_EM DESC, CODIGO DESC";
const char* const kCancelledOnHub =
    "(SELECT COUNT(*) FROM ZORU_CANCELAMENTOS Z WHERE Z.ORDER_ID = P.ORDER_ID AND Z.ENVIADO = 'S')";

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
    case HistoryRow::State::CancelledOnHub:
        return QStringLiteral("Cancelado na Zoru depois do envio");
    case HistoryRow::State::Waiting:
        break;
    }
    return QStringLiteral("Aguardando gravação no PDV");
}

std::vector<HistoryRow> readHandOffs(FbConnection& c, const QDate& day, const QLocale& locale)
{
    std::vector<HistoryRow> out;
    // Only read: the program's table is asked about, never made here.
    const bool toldTable = ownschema::readPresence(c).hasTable(QStringLiteral("ZORU_CANCELAMENTOS"));
    c.startTransaction(FbConnection::Access::ReadOnly);
    try {
        FbStatement s(c);
        s.prepare(QString::fromLatin1(kHandOffsOfADay)
                      .arg(toldTable ? QLatin1String(kCancelledOnHub) : QLatin1String("0")));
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
            // Cancelled at the point of sale as well: settled there, nothing left to do.
            else if (s.asInt(QStringLiteral("NA_ZORU")) > 0)
                r.state = HistoryRow::State::CancelledOnHub;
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
