#include "history/history.h"

#include "common/text.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "data/own_schema.h"
#include "pos/journal.h"
#include "pos/pos_writer.h"

#include <QDateTime>
#include <algorithm>
#include <functional>

namespace pos {

namespace {

// A half-open range of CIRADO_EM: the server turns the texts into midnights, and the day never
// reaches the SQL text.
// %1: whether the hub cancelled the order after it was sent, from the program's table of
// cancellations told (0 where the database has no such table). %2 and %3: the counter that sent
// it, as the program's table of hand-offs names it for that very row (PEDIDOWEB: an order sent
// again after a cancellation names the later hand-off's counter on its later row); nothing where
// that table lacks the column.
const char* const kHandOffsOfADay =
    "SELECT P.CODIGO, P.CIRADO_EM, P.ORDER_ID, P.ID, P.CLIENTE, P.NOME, P.VALORTOTAL, P.CANCELADO%2, "
    "%1 AS NA_ZORU FROM PEDIDOSWEB P%3 WHERE P.CIRADO_EM >= :DESDE AND P.CIRADO_EM < :ATE "
    "ORDER BY P.CIRADO_EM DESC, P.CODIGO DESC";
const char* const kCancelledOnHub =
    "(SELECT COUNT(*) FROM ZORU_CANCELAMENTOS Z WHERE Z.ORDER_ID = P.ORDER_ID AND Z.ENVIADO = 'S')";
const char* const kStationColumn = ", E.ESTACAO";
const char* const kStationJoin =
    " LEFT JOIN ZORU_PDV_ENVIOS E ON E.ORDER_ID = P.ORDER_ID AND E.PEDIDOWEB = P.CODIGO";

const char* const kAutoPrintsOfADay = "SELECT ORDER_ID, ESTACAO, MOMENTO FROM ZORU_IMPRESSOES "
                                      "WHERE IMPRESSO = 1 AND MOMENTO >= :DESDE AND MOMENTO < :ATE "
                                      "ORDER BY MOMENTO DESC, ORDER_ID";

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

// One statement over the day's half-open range in a read-only transaction of its own; `row` is
// called for each row. Every wait is bounded by the connection's calls.
void readDayRows(FbConnection& c, const QString& sql, const QDate& day,
                 const std::function<void(FbStatement&)>& row)
{
    c.startTransaction(FbConnection::Access::ReadOnly);
    try {
        FbStatement s(c);
        s.prepare(sql);
        s.setText(QStringLiteral("DESDE"), isoDay(day));
        s.setText(QStringLiteral("ATE"), isoDay(day.addDays(1)));
        s.execute();
        for (s.first(); !s.eof(); s.next())
            row(s);
        c.commit();
    } catch (...) {
        rollbackQuietly(c);
        throw;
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
    case HistoryRow::State::Printed:
        return QStringLiteral("Impresso automaticamente");
    case HistoryRow::State::Waiting:
        break;
    }
    return QStringLiteral("Aguardando gravação no PDV");
}

namespace {

// A database whose table lacks the column (or the table) shows no sender.
std::vector<HistoryRow> handOffsOf(FbConnection& c, const ownschema::Presence& presence, const QDate& day,
                                   const QLocale& locale)
{
    std::vector<HistoryRow> out;
    const bool toldTable = presence.hasTable(QStringLiteral("ZORU_CANCELAMENTOS"));
    const bool withStation = presence.hasColumn(QStringLiteral("ZORU_PDV_ENVIOS"), QStringLiteral("ESTACAO"));
    const QString sql = QString::fromLatin1(kHandOffsOfADay)
                            .arg(toldTable ? QLatin1String(kCancelledOnHub) : QLatin1String("0"),
                                 withStation ? QLatin1String(kStationColumn) : QLatin1String(),
                                 withStation ? QLatin1String(kStationJoin) : QLatin1String());
    readDayRows(c, sql, day, [&](FbStatement& s) {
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
        if (withStation)
            r.station = s.asString(QStringLiteral("ESTACAO")).trimmed();
        out.push_back(std::move(r));
    });
    return out;
}

std::vector<HistoryRow> autoPrintsOf(FbConnection& c, const ownschema::Presence& presence, const QDate& day,
                                     const QLocale& locale)
{
    std::vector<HistoryRow> out;
    if (!presence.hasTable(QStringLiteral("ZORU_IMPRESSOES")))
        return out;
    readDayRows(c, QLatin1String(kAutoPrintsOfADay), day, [&](FbStatement& s) {
        HistoryRow r;
        r.state = HistoryRow::State::Printed;
        r.time = timeText(s.value(QStringLiteral("MOMENTO")).toDateTime().time(), locale);
        r.orderId = s.asString(QStringLiteral("ORDER_ID"));
        r.station = s.asString(QStringLiteral("ESTACAO")).trimmed();
        out.push_back(std::move(r));
    });
    return out;
}

} // namespace

// Only read: the program's tables are asked about, never made here.
std::vector<HistoryRow> readHandOffs(FbConnection& c, const QDate& day, const QLocale& locale)
{
    return handOffsOf(c, ownschema::readPresence(c), day, locale);
}

std::vector<HistoryRow> readAutoPrints(FbConnection& c, const QDate& day, const QLocale& locale)
{
    return autoPrintsOf(c, ownschema::readPresence(c), day, locale);
}

DayHistory readDay(FbConnection& c, const QDate& day, const QLocale& locale)
{
    const ownschema::Presence presence = ownschema::readPresence(c);
    return {handOffsOf(c, presence, day, locale), autoPrintsOf(c, presence, day, locale)};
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

std::vector<HistoryRow> mergeHistory(std::vector<HistoryRow> waiting, const std::vector<HistoryRow>& handOffs,
                                     const std::vector<HistoryRow>& printed)
{
    waiting.insert(waiting.end(), handOffs.begin(), handOffs.end());
    waiting.insert(waiting.end(), printed.begin(), printed.end());
    return waiting;
}

} // namespace pos
