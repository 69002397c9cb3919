#include "pharmacy/pharmacy_ledger.h"

#include "common/errors.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "data/own_schema.h"
#include "orders/waiting_age.h"

#include <QSet>
#include <algorithm>

namespace pos {

namespace {

// Inside the block a variable is written :"NAME": a colon before a plain name would be taken for
// one of our named parameters.
const char* const kClaimRoutine = R"(
DECLARE PROCEDURE CLAIM (ID VARCHAR(100), QUEM VARCHAR(30), EM TIMESTAMP)
  RETURNS (R CHAR(1), DONO VARCHAR(30), DESDE TIMESTAMP)
AS
DECLARE FEITO SMALLINT;
BEGIN
  R = 'B';
  SELECT ESTACAO, MOMENTO, IMPRESSO FROM ZORU_IMPRESSOES WHERE ORDER_ID = :"ID"
    INTO :"DONO", :"DESDE", :"FEITO";
  IF (ROW_COUNT = 0) THEN
  BEGIN
    INSERT INTO ZORU_IMPRESSOES (ORDER_ID, ESTACAO, MOMENTO, IMPRESSO) VALUES (:"ID", :"QUEM", :"EM", 0);
    R = 'C';
    WHEN GDSCODE unique_key_violation, GDSCODE update_conflict, GDSCODE deadlock, GDSCODE lock_conflict,
         GDSCODE lock_timeout DO R = 'B';
  END
  ELSE IF (FEITO = 1) THEN
    R = 'P';
  ELSE IF (DONO = QUEM OR DESDE < DATEADD(SECOND, -%1, EM)) THEN
  BEGIN
    -- Only the claim as it was read: two counters taking the same one over, one wins.
    UPDATE ZORU_IMPRESSOES SET ESTACAO = :"QUEM", MOMENTO = :"EM"
      WHERE ORDER_ID = :"ID" AND IMPRESSO = 0 AND ESTACAO = :"DONO" AND MOMENTO = :"DESDE";
    IF (ROW_COUNT > 0) THEN R = 'C';
    WHEN GDSCODE update_conflict, GDSCODE deadlock, GDSCODE lock_conflict, GDSCODE lock_timeout DO R = 'B';
  END
  IF (R = 'C') THEN
  BEGIN
    DONO = QUEM;
    DESDE = EM;
  END
END
DECLARE PROCEDURE PRINTED (ID VARCHAR(100), QUEM VARCHAR(30), EM TIMESTAMP)
AS
BEGIN
  UPDATE ZORU_IMPRESSOES SET ESTACAO = :"QUEM", MOMENTO = :"EM", IMPRESSO = 1
    WHERE ORDER_ID = :"ID" AND IMPRESSO = 0;
  IF (ROW_COUNT = 0) THEN
  BEGIN
    INSERT INTO ZORU_IMPRESSOES (ORDER_ID, ESTACAO, MOMENTO, IMPRESSO) VALUES (:"ID", :"QUEM", :"EM", 1);
    -- Printed elsewhere before: the first printout keeps its row.
    WHEN GDSCODE unique_key_violation DO BEGIN END
  END
END
)";

QString roundSql()
{
    QString params =
        QStringLiteral("EU VARCHAR(30) = :ESTACAO, AGORA TIMESTAMP = :AGORA, CADA INTEGER = :INTERVALO");
    QString body;
    for (int i = 1; i <= RoundRequest::kSlots; ++i) {
        params += QStringLiteral(", P%1 VARCHAR(100) = :P%1, T%1 TIMESTAMP = :T%1").arg(i);
        body +=
            QStringLiteral("  IF (P%1 IS NOT NULL) THEN EXECUTE PROCEDURE PRINTED(P%1, EU, T%1);\n").arg(i);
    }
    for (int i = 1; i <= RoundRequest::kSlots; ++i) {
        params += QStringLiteral(", C%1 VARCHAR(100) = :C%1").arg(i);
        body +=
            QStringLiteral("  IF (C%1 IS NOT NULL) THEN\n  BEGIN\n    PEDIDO = C%1;\n"
                           "    EXECUTE PROCEDURE CLAIM(C%1, EU, AGORA) RETURNING_VALUES TIPO, DONO, DESDE;\n"
                           "    SUSPEND;\n  END\n")
                .arg(i);
    }
    return QStringLiteral(
               "EXECUTE BLOCK (%1)\n"
               "RETURNS (TIPO CHAR(1), PEDIDO VARCHAR(100), DONO VARCHAR(30), DESDE TIMESTAMP, "
               "ATIVAS INTEGER)\nAS\n%2\nBEGIN\n"
               "  UPDATE OR INSERT INTO ZORU_ESTACOES (ESTACAO, ULTIMA_LISTA, INTERVALO)\n"
               "    VALUES (:\"EU\", :\"AGORA\", :\"CADA\") MATCHING (ESTACAO);\n"
               "%3"
               "  TIPO = 'N';\n  PEDIDO = NULL;\n  DONO = NULL;\n  DESDE = NULL;\n"
               "  SELECT COUNT(*) FROM ZORU_ESTACOES\n"
               "    WHERE DATEADD(SECOND, 3 * INTERVALO, ULTIMA_LISTA) >= :\"AGORA\" INTO :\"ATIVAS\";\n"
               "  SUSPEND;\nEND")
        .arg(params, QString::fromLatin1(kClaimRoutine).arg(kClaimTakeoverSecs), body);
}

const char* const kRelease =
    "DELETE FROM ZORU_IMPRESSOES WHERE ORDER_ID = :ORDERID AND ESTACAO = :ESTACAO AND IMPRESSO = 0";

const char* const kPrintedIn =
    "SELECT ESTACAO, MOMENTO, IMPRESSO FROM ZORU_IMPRESSOES WHERE ORDER_ID = :ORDERID";

const char* const kStationsSince = "SELECT ESTACAO, ULTIMA_LISTA, INTERVALO FROM ZORU_ESTACOES WHERE "
                                   "ULTIMA_LISTA >= :DESDE ORDER BY ESTACAO";

// The load's record and read. Each counter drops only its own old rows, so two counters never
// wait on each other's deletes; the sender is read where the table of hand-offs names it.
QString openedSql(const ownschema::Presence& p)
{
    QString sent;
    if (p.hasTable(QStringLiteral("ZORU_PDV_ENVIOS"))) {
        const bool named = p.hasColumn(QStringLiteral("ZORU_PDV_ENVIOS"), QStringLiteral("ESTACAO"));
        sent = QStringLiteral("  SELECT %1MOMENTO FROM ZORU_PDV_ENVIOS WHERE ORDER_ID = :\"ID\" AND MARCA IS "
                              "NOT NULL\n    INTO %2:\"ENVIADO\";\n")
                   .arg(named ? QStringLiteral("ESTACAO, ") : QString(),
                        named ? QStringLiteral(":\"ENVIOU\", ") : QString());
    }
    return QStringLiteral(
               "EXECUTE BLOCK (EU VARCHAR(30) = :ESTACAO, AGORA TIMESTAMP = :AGORA, ID VARCHAR(100) = "
               ":PEDIDO)\n"
               "RETURNS (OUTRA VARCHAR(30), DESDE TIMESTAMP, ENVIOU VARCHAR(30), ENVIADO TIMESTAMP)\nAS\n"
               "BEGIN\n"
               "  UPDATE OR INSERT INTO ZORU_ABERTURAS (ORDER_ID, ESTACAO, MOMENTO)\n"
               "    VALUES (:\"ID\", :\"EU\", :\"AGORA\") MATCHING (ORDER_ID, ESTACAO);\n"
               "  DELETE FROM ZORU_ABERTURAS WHERE ESTACAO = :\"EU\" AND MOMENTO < DATEADD(DAY, -1, "
               ":\"AGORA\");\n"
               "  SELECT FIRST 1 ESTACAO, MOMENTO FROM ZORU_ABERTURAS\n"
               "    WHERE ORDER_ID = :\"ID\" AND ESTACAO <> :\"EU\" AND MOMENTO >= DATEADD(SECOND, -%1, "
               ":\"AGORA\")\n"
               "    ORDER BY MOMENTO DESC INTO :\"OUTRA\", :\"DESDE\";\n"
               "%2"
               "  SUSPEND;\nEND")
        .arg(kOpenedWithinSecs)
        .arg(sent);
}

// The server reads this form into a TIMESTAMP parameter.
QString timestampText(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

bool StationSeen::silentAt(const QDateTime& now) const
{
    return lastList.addSecs(3LL * intervalSecs) < now;
}

QString stationStateText(const StationSeen& seen, const QDateTime& now)
{
    if (seen.silentAt(now))
        return QStringLiteral("SEM ATUALIZAR DESDE %1").arg(seen.lastList.toString(QStringLiteral("HH:mm")));
    return QStringLiteral("Atualizando");
}

QString watchLine(const OrderWatch& w, const QDateTime& now)
{
    if (w.sentAt.isValid()) {
        const QString at = w.sentAt.toString(QStringLiteral("HH:mm"));
        if (w.sentBy.isEmpty())
            return QStringLiteral("ENVIADO PARA O PDV ÀS %1").arg(at);
        return QStringLiteral("ENVIADO PARA O PDV POR %1 ÀS %2").arg(w.sentBy, at);
    }
    if (w.openedBy.isEmpty() || !w.openedAt.isValid())
        return {};
    // A clock a little ahead of this one reads as now, never as minutes to come.
    const qint64 minutes = std::max<qint64>(0, w.openedAt.secsTo(now) / 60);
    return QStringLiteral("PEDIDO ABERTO TAMBÉM EM %1 HÁ %2").arg(w.openedBy, orders::waitText(int(minutes)));
}

PharmacyLedger::PharmacyLedger(FbConnection& connection) : m_connection(connection)
{
}

PharmacyLedger::~PharmacyLedger() = default;

bool PharmacyLedger::prepareTables()
{
    const ownschema::Presence p = ownschema::ensure(m_connection);
    return p.hasTable(QStringLiteral("ZORU_IMPRESSOES")) && p.hasTable(QStringLiteral("ZORU_ESTACOES"));
}

RoundAnswer PharmacyLedger::round(const RoundRequest& request)
{
    if (request.claims.size() > RoundRequest::kSlots || request.printouts.size() > RoundRequest::kSlots)
        throw ZoruError(QStringLiteral("too many orders for one round"));
    if (!m_round)
        m_round = std::make_unique<FbStatement>(m_connection);
    FbStatement& s = *m_round;
    if (!s.prepared())
        s.prepare(roundSql());
    s.clearParams();
    s.setText(QStringLiteral("ESTACAO"), request.station);
    s.setText(QStringLiteral("AGORA"), timestampText(request.now));
    s.setInt(QStringLiteral("INTERVALO"), request.intervalSecs);
    for (int i = 0; i < RoundRequest::kSlots; ++i) {
        const QString n = QString::number(i + 1);
        if (i < request.printouts.size()) {
            s.setText(QStringLiteral("P") + n, request.printouts[i].first);
            s.setText(QStringLiteral("T") + n, timestampText(request.printouts[i].second));
        } else {
            s.setNull(QStringLiteral("P") + n);
            s.setNull(QStringLiteral("T") + n);
        }
        if (i < request.claims.size())
            s.setText(QStringLiteral("C") + n, request.claims[i]);
        else
            s.setNull(QStringLiteral("C") + n);
    }
    s.execute();
    RoundAnswer answer;
    for (s.first(); !s.eof(); s.next()) {
        const QString kind = s.asString(QStringLiteral("TIPO"));
        const QString order = s.asString(QStringLiteral("PEDIDO"));
        if (kind == QLatin1String("N")) {
            answer.activeStations = static_cast<int>(s.asInt(QStringLiteral("ATIVAS")));
        } else if (kind == QLatin1String("C")) {
            answer.claimed << order;
        } else {
            answer.others.insert(order, PrintedIn{s.asString(QStringLiteral("DONO")),
                                                  s.value(QStringLiteral("DESDE")).toDateTime(),
                                                  kind == QLatin1String("P")});
        }
    }
    return answer;
}

OrderWatch PharmacyLedger::opened(const QString& station, const QString& orderId, const QDateTime& now)
{
    if (!m_opened)
        m_opened = std::make_unique<FbStatement>(m_connection);
    FbStatement& s = *m_opened;
    if (!s.prepared()) {
        const ownschema::Presence p = ownschema::ensure(m_connection);
        // A database that would not take the table: nothing recorded, nothing to tell.
        if (!p.hasTable(QStringLiteral("ZORU_ABERTURAS")))
            return {};
        s.prepare(openedSql(p));
    }
    s.clearParams();
    s.setText(QStringLiteral("ESTACAO"), station);
    s.setText(QStringLiteral("AGORA"), timestampText(now));
    s.setText(QStringLiteral("PEDIDO"), orderId);
    s.execute();
    OrderWatch w;
    if (s.eof())
        return w;
    w.openedBy = s.asString(QStringLiteral("OUTRA")).trimmed();
    if (!s.isNull(QStringLiteral("DESDE")))
        w.openedAt = s.value(QStringLiteral("DESDE")).toDateTime();
    w.sentBy = s.asString(QStringLiteral("ENVIOU")).trimmed();
    if (!s.isNull(QStringLiteral("ENVIADO")))
        w.sentAt = s.value(QStringLiteral("ENVIADO")).toDateTime();
    return w;
}

void PharmacyLedger::release(const QString& station, const QString& orderId)
{
    FbStatement s(m_connection);
    s.prepare(QLatin1String(kRelease));
    s.setText(QStringLiteral("ORDERID"), orderId);
    s.setText(QStringLiteral("ESTACAO"), station);
    s.execute();
}

bool PharmacyLedger::printedIn(const QString& orderId, PrintedIn& out)
{
    FbStatement s(m_connection);
    s.prepare(QLatin1String(kPrintedIn));
    s.setText(QStringLiteral("ORDERID"), orderId);
    s.execute();
    if (s.eof())
        return false;
    out = {s.asString(QStringLiteral("ESTACAO")), s.value(QStringLiteral("MOMENTO")).toDateTime(),
           s.asInt(QStringLiteral("IMPRESSO")) == 1};
    return true;
}

QList<StationSeen> PharmacyLedger::stationsSince(const QDateTime& since)
{
    FbStatement s(m_connection);
    s.prepare(QLatin1String(kStationsSince));
    s.setText(QStringLiteral("DESDE"), timestampText(since));
    s.execute();
    QList<StationSeen> out;
    for (s.first(); !s.eof(); s.next())
        out.append({s.asString(QStringLiteral("ESTACAO")),
                    s.value(QStringLiteral("ULTIMA_LISTA")).toDateTime(),
                    static_cast<int>(s.asInt(QStringLiteral("INTERVALO")))});
    return out;
}

} // namespace pos
