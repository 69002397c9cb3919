#include "common/errors.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "data/own_schema.h"
#include "pharmacy/late_cancel.h"
#include "pos/pos_writer.h"

#include <QStringList>
#include <firebird/Interface.h>

namespace pos {

#ifdef ZORU_TEST_HOOKS
std::function<void(const char*)> lateCancelStepForTests;
#endif

namespace {

const QString kTable = QStringLiteral("ZORU_CANCELAMENTOS");

// The ids as bound values, each cast to the table's width: an id longer than PEDIDOSWEB's column
// is compared, never refused as too long.
QString idList(const QString& prefix, size_t count)
{
    QStringList params;
    for (size_t i = 0; i < count; ++i)
        params << QStringLiteral("CAST(:%1%2 AS VARCHAR(100))").arg(prefix).arg(i);
    return params.join(QStringLiteral(", "));
}

bool hasStates(const ownschema::Presence& tables)
{
    for (const char* column : {"BALCAO", "FEITO_EM", "EXIBIDO_EM", "EXIBIDO_POR", "CIENTE_EM", "CIENTE_POR"})
        if (!tables.hasColumn(kTable, QLatin1String(column)))
            return false;
    return true;
}

void rollbackQuietly(FbConnection& c)
{
    try {
        c.rollback();
    } catch (...) {
        // A connection that has gone has nothing left to undo.
    }
}

// One read for all the candidates' orders: their rows in PEDIDOSWEB ('P'), the cancellations
// already told ('V') and the printouts ('I'), the program's tables only where the database has them.
QString lookUpSql(size_t n, bool hasTold, bool toldStates, bool hasPrinted)
{
    // Every row of the order, CANCELADO included: whether one counts as sent is countsAsSent's to
    // say, as for the duplicate check.
    QString sql =
        QStringLiteral("SELECT 'P' AS K, ORDER_ID, CIRADO_EM AS M, CAST(NULL AS VARCHAR(100)) AS Z, "
                       "CANCELADO AS C FROM PEDIDOSWEB WHERE ORDER_ID IN (%1)")
            .arg(idList(QStringLiteral("P"), n));
    // C: acknowledged by a person, or told by an older version (a note without BALCAO); every note
    // is settled where the table keeps no states.
    if (hasTold)
        sql += QStringLiteral(" UNION ALL SELECT 'V', ORDER_ID, MOMENTO, ZORU_ID, %2 FROM ZORU_CANCELAMENTOS "
                              "WHERE ORDER_ID IN (%1)")
                   .arg(idList(QStringLiteral("V"), n),
                        toldStates ? QStringLiteral("CASE WHEN CIENTE_EM IS NOT NULL OR BALCAO IS NULL "
                                                    "THEN 'S' ELSE 'N' END")
                                   : QStringLiteral("'S'"));
    // A claim whose printout is under way counts: the paper is on its way.
    if (hasPrinted)
        sql += QStringLiteral(" UNION ALL SELECT 'I', ORDER_ID, MOMENTO, NULL, NULL FROM ZORU_IMPRESSOES "
                              "WHERE ORDER_ID IN (%1)")
                   .arg(idList(QStringLiteral("I"), n));
    return sql;
}

// The statement's current row into what the point of sale and the program's tables show.
void takeLookRow(const FbStatement& s, PosLook& look)
{
    const QString orderId = s.asString(QStringLiteral("ORDER_ID")).trimmed();
    const QString kind = s.asString(QStringLiteral("K"));
    const QDateTime at = s.value(QStringLiteral("M")).toDateTime();
    if (kind == QLatin1String("V")) {
        const QString key = FeedCancellation{orderId, s.asString(QStringLiteral("Z")).trimmed(), {}}.key();
        look.told.insert(key);
        if (s.asString(QStringLiteral("C")) == QLatin1String("S"))
            look.acknowledged.insert(key);
    } else if (kind == QLatin1String("I")) {
        look.printed.insert(orderId, PrintedAt{at, true});
    } else if (countsAsSent(s.value(QStringLiteral("C")))) {
        // An order sent more than once (cancelled at the point of sale and sent again): the last.
        const auto it = look.sent.constFind(orderId);
        if (it == look.sent.constEnd() || *it < at)
            look.sent.insert(orderId, at);
    }
}

} // namespace

PosLook lookUpLateCancellations(FbConnection& c, const std::vector<FeedCancellation>& candidates)
{
    PosLook look;
    if (candidates.empty())
        return look;
    const ownschema::Presence tables = ownschema::ensure(c);
    const bool hasTold = tables.hasTable(kTable);
    const bool hasPrinted = tables.hasTable(QStringLiteral("ZORU_IMPRESSOES"));
    QStringList orderIds;
    for (const FeedCancellation& fc : candidates)
        if (!orderIds.contains(fc.orderId))
            orderIds << fc.orderId;
    const QString sql = lookUpSql(size_t(orderIds.size()), hasTold, hasTold && hasStates(tables), hasPrinted);

    c.startTransaction(FbConnection::Access::ReadOnly);
    try {
        FbStatement s(c);
        s.prepare(sql);
        for (qsizetype i = 0; i < orderIds.size(); ++i) {
            s.setText(QStringLiteral("P%1").arg(i), orderIds[i]);
            if (hasTold)
                s.setText(QStringLiteral("V%1").arg(i), orderIds[i]);
            if (hasPrinted)
                s.setText(QStringLiteral("I%1").arg(i), orderIds[i]);
        }
        s.execute();
        for (s.first(); !s.eof(); s.next())
            takeLookRow(s, look);
        c.commit();
    } catch (...) {
        rollbackQuietly(c);
        throw;
    }
    return look;
}

bool noteLateCancellation(FbConnection& c, const LateCancellation& late, const QString& station,
                          const QString& counterId)
{
    const ownschema::Presence tables = ownschema::ensure(c);
    if (!tables.hasTable(kTable))
        return true;
    // A table the database would not widen keeps the older note: told once, by the noticing counter.
    const bool states = hasStates(tables);
    c.startTransaction(FbConnection::Access::ReadWrite);
    try {
        FbStatement s(c);
        s.prepare(states
                      ? QStringLiteral("INSERT INTO ZORU_CANCELAMENTOS (ORDER_ID, ZORU_ID, STATUS, ENVIADO, "
                                       "FEITO_EM, MOMENTO, ESTACAO, BALCAO) VALUES (:ORDERID, :ZORUID, "
                                       ":STATUS, :ENVIADO, :FEITO, CURRENT_TIMESTAMP, :ESTACAO, :BALCAO)")
                      : QStringLiteral("INSERT INTO ZORU_CANCELAMENTOS (ORDER_ID, ZORU_ID, STATUS, ENVIADO, "
                                       "MOMENTO, ESTACAO) VALUES (:ORDERID, :ZORUID, :STATUS, :ENVIADO, "
                                       "CURRENT_TIMESTAMP, :ESTACAO)"));
        s.setText(QStringLiteral("ORDERID"), late.cancellation.orderId);
        s.setText(QStringLiteral("ZORUID"), late.cancellation.zoruId);
        s.setText(QStringLiteral("STATUS"), late.cancellation.status.left(30));
        s.setText(QStringLiteral("ENVIADO"), late.sent ? QStringLiteral("S") : QStringLiteral("N"));
        s.setText(QStringLiteral("ESTACAO"), station.left(30));
        if (states) {
            // A printout known by its day only keeps midnight, as the file held it.
            if (late.at.isValid())
                s.setText(QStringLiteral("FEITO"),
                          late.at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
            else
                s.setNull(QStringLiteral("FEITO"));
            s.setText(QStringLiteral("BALCAO"), counterId.left(40));
        }
        s.execute();
#ifdef ZORU_TEST_HOOKS
        if (lateCancelStepForTests)
            lateCancelStepForTests("note-commit");
#endif
        c.commit();
    } catch (const DbError& e) {
        rollbackQuietly(c);
        // Another counter's note, or this counter's own whose answer was lost: noted either way.
        // One still being written (a lock conflict) is no answer: asked again at the next refresh.
        if (e.has(isc_unique_key_violation) || e.has(isc_no_dup))
            return false;
        throw;
    } catch (...) {
        rollbackQuietly(c);
        throw;
    }
    return true;
}

namespace {

// A note of ZORU_CANCELAMENTOS on the statement's current row.
LateCancellation noteFromRow(const FbStatement& s)
{
    LateCancellation late;
    late.cancellation = {s.asString(QStringLiteral("ORDER_ID")).trimmed(),
                         s.asString(QStringLiteral("ZORU_ID")).trimmed(),
                         s.asString(QStringLiteral("STATUS")).trimmed()};
    late.sent = s.asString(QStringLiteral("ENVIADO")) == QLatin1String("S");
    late.at = s.value(QStringLiteral("FEITO_EM")).toDateTime();
    late.timeKnown = late.at.time() != QTime(0, 0);
    return late;
}

} // namespace

OpenCancellations readOpenCancellations(FbConnection& c, const QSet<QString>& keys, const QString& station,
                                        const QString& counterId, int escalateSecs)
{
    OpenCancellations out;
    if (keys.isEmpty())
        return out;
    const ownschema::Presence tables = ownschema::ensure(c);
    out.states = hasStates(tables);
    if (!out.states)
        return out;
    QStringList orderIds;
    for (const QString& key : keys) {
        const QString orderId = cancellationFromKey(key).orderId;
        if (!orderIds.contains(orderId))
            orderIds << orderId;
    }
    c.startTransaction(FbConnection::Access::ReadWrite);
    try {
        FbStatement s(c);
        // The age on the server's clock: no counter's clock decides when the others are told.
        s.prepare(
            QStringLiteral(
                "SELECT ORDER_ID, ZORU_ID, STATUS, ENVIADO, FEITO_EM, ESTACAO, CASE WHEN BALCAO = :BALCAO "
                "THEN 1 WHEN DATEDIFF(SECOND, MOMENTO, CURRENT_TIMESTAMP) >= :ESPERA THEN 2 ELSE 0 END AS "
                "AQUI "
                "FROM ZORU_CANCELAMENTOS WHERE CIENTE_EM IS NULL AND BALCAO IS NOT NULL AND ORDER_ID IN (%1) "
                "ORDER BY MOMENTO, ORDER_ID, ZORU_ID")
                .arg(idList(QStringLiteral("K"), size_t(orderIds.size()))));
        s.setText(QStringLiteral("BALCAO"), counterId.left(40));
        s.setInt(QStringLiteral("ESPERA"), escalateSecs);
        for (qsizetype i = 0; i < orderIds.size(); ++i)
            s.setText(QStringLiteral("K%1").arg(i), orderIds[i]);
        s.execute();
        for (s.first(); !s.eof(); s.next()) {
            LateCancellation late = noteFromRow(s);
            if (!keys.contains(late.cancellation.key()))
                continue;
            out.open.insert(late.cancellation.key());
            const int here = s.asInt(QStringLiteral("AQUI"));
            late.notedBy = s.asString(QStringLiteral("ESTACAO")).trimmed();
            late.escalated = here == 2;
            if (here != 0)
                out.due.push_back(std::move(late));
        }
        FbStatement shown(c);
        shown.prepare(
            QStringLiteral("UPDATE ZORU_CANCELAMENTOS SET EXIBIDO_EM = CURRENT_TIMESTAMP, EXIBIDO_POR = "
                           ":ESTACAO WHERE ORDER_ID = :ORDERID AND ZORU_ID = :ZORUID AND CIENTE_EM IS NULL"));
        for (const LateCancellation& late : out.due) {
            shown.setText(QStringLiteral("ESTACAO"), station.left(30));
            shown.setText(QStringLiteral("ORDERID"), late.cancellation.orderId);
            shown.setText(QStringLiteral("ZORUID"), late.cancellation.zoruId);
            shown.execute();
        }
        c.commit();
    } catch (...) {
        rollbackQuietly(c);
        throw;
    }
    return out;
}

bool acknowledgeLateCancellation(FbConnection& c, const FeedCancellation& cancellation,
                                 const QString& station)
{
    if (!hasStates(ownschema::ensure(c)))
        return false;
    FbStatement s(c);
    s.prepare(
        QStringLiteral("UPDATE ZORU_CANCELAMENTOS SET CIENTE_EM = CURRENT_TIMESTAMP, CIENTE_POR = :ESTACAO "
                       "WHERE ORDER_ID = :ORDERID AND ZORU_ID = :ZORUID AND CIENTE_EM IS NULL"));
    s.setText(QStringLiteral("ESTACAO"), station.left(30));
    s.setText(QStringLiteral("ORDERID"), cancellation.orderId);
    s.setText(QStringLiteral("ZORUID"), cancellation.zoruId);
    s.execute();
    return true;
}

} // namespace pos
