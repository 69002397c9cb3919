#include "common/errors.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "data/own_schema.h"
#include "pharmacy/late_cancel.h"
#include "pos/pos_writer.h"

#include <QStringList>
#include <firebird/Interface.h>

namespace pos {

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
QString lookUpSql(size_t n, bool hasTold, bool hasPrinted)
{
    // Every row of the order, CANCELADO included: whether one counts as sent is countsAsSent's to
    // say, as for the duplicate check.
    QString sql =
        QStringLiteral("SELECT 'P' AS K, ORDER_ID, CIRADO_EM AS M, CAST(NULL AS VARCHAR(100)) AS Z, "
                       "CANCELADO AS C FROM PEDIDOSWEB WHERE ORDER_ID IN (%1)")
            .arg(idList(QStringLiteral("P"), n));
    if (hasTold)
        sql +=
            QStringLiteral(" UNION ALL SELECT 'V', ORDER_ID, MOMENTO, ZORU_ID, NULL FROM ZORU_CANCELAMENTOS "
                           "WHERE ORDER_ID IN (%1)")
                .arg(idList(QStringLiteral("V"), n));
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
        look.told.insert(FeedCancellation{orderId, s.asString(QStringLiteral("Z")).trimmed(), {}}.key());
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
    const QString sql = lookUpSql(size_t(orderIds.size()), hasTold, hasPrinted);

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

bool claimLateCancellation(FbConnection& c, const LateCancellation& late, const QString& station)
{
    if (!ownschema::ensure(c).hasTable(kTable))
        return true;
    c.startTransaction(FbConnection::Access::ReadWrite);
    try {
        FbStatement s(c);
        s.prepare(
            QStringLiteral("INSERT INTO ZORU_CANCELAMENTOS (ORDER_ID, ZORU_ID, STATUS, ENVIADO, MOMENTO, "
                           "ESTACAO) VALUES (:ORDERID, :ZORUID, :STATUS, :ENVIADO, CURRENT_TIMESTAMP, "
                           ":ESTACAO)"));
        s.setText(QStringLiteral("ORDERID"), late.cancellation.orderId);
        s.setText(QStringLiteral("ZORUID"), late.cancellation.zoruId);
        s.setText(QStringLiteral("STATUS"), late.cancellation.status.left(30));
        s.setText(QStringLiteral("ENVIADO"), late.sent ? QStringLiteral("S") : QStringLiteral("N"));
        s.setText(QStringLiteral("ESTACAO"), station.left(30));
        s.execute();
        c.commit();
    } catch (const DbError& e) {
        rollbackQuietly(c);
        // Another counter's note was there first. One still being written (a lock conflict) is no
        // answer: asked again at the next refresh.
        if (e.has(isc_unique_key_violation) || e.has(isc_no_dup))
            return false;
        throw;
    } catch (...) {
        rollbackQuietly(c);
        throw;
    }
    return true;
}

} // namespace pos
