/*
 * Keeps the counters' shared record of printouts, claims and openings in the database, packing
 * each exchange into as few trips as it can. A round goes as a single EXECUTE BLOCK: heartbeat,
 * printouts, claims, then the counts. The token in its answer ties the claimed orders together,
 * and confirm() and release() act only on unprinted rows that still carry it. Leases and ages are
 * reckoned by the server's clock, so counters with differing clocks agree. The statements for the
 * round, the confirmation and an opening stay prepared between calls; the others are built for
 * each call.
 */
#include "pharmacy/pharmacy_ledger.h"

#include "common/errors.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "data/own_schema.h"
#include "orders/waiting_age.h"

#include <QSet>
#include <QUuid>
#include <algorithm>

namespace pos {

namespace {

// Inside the block a variable is written :"NAME": a colon before a plain name would be taken for
// one of our named parameters. A claim is a lease: taken while free, this counter's own (its
// restart), or expired by the server's clock; taken over only as it was read (compare-and-set),
// so of two counters taking the same one over, one wins.
const char* const kClaimRoutine = R"(
DECLARE PROCEDURE CLAIM (ID VARCHAR(100), QUEM VARCHAR(30), EU VARCHAR(40), FICHA VARCHAR(40),
  EM TIMESTAMP)
  RETURNS (R CHAR(1), DONO VARCHAR(30), DESDE TIMESTAMP)
AS
DECLARE FEITO SMALLINT;
DECLARE DE VARCHAR(40);
DECLARE ATE TIMESTAMP;
DECLARE VELHA VARCHAR(40);
BEGIN
  R = 'B';
  SELECT ESTACAO, MOMENTO, IMPRESSO, BALCAO, VALIDADE, TOKEN FROM ZORU_IMPRESSOES
    WHERE ORDER_ID = :"ID" INTO :"DONO", :"DESDE", :"FEITO", :"DE", :"ATE", :"VELHA";
  IF (ROW_COUNT = 0) THEN
  BEGIN
    INSERT INTO ZORU_IMPRESSOES (ORDER_ID, ESTACAO, MOMENTO, IMPRESSO, BALCAO, TOKEN, VALIDADE)
      VALUES (:"ID", :"QUEM", :"EM", 0, :"EU", :"FICHA", DATEADD(SECOND, %1, :"EM"));
    R = 'C';
    WHEN GDSCODE unique_key_violation, GDSCODE update_conflict, GDSCODE deadlock, GDSCODE lock_conflict,
         GDSCODE lock_timeout DO R = 'B';
  END
  ELSE IF (FEITO = 1) THEN
    R = 'P';
  ELSE IF (FEITO = 2 OR DE = EU OR COALESCE(ATE, DATEADD(SECOND, %1, DESDE)) < EM) THEN
  BEGIN
    -- A printout by hand (2) leaves the order to auto-print all the same.
    UPDATE ZORU_IMPRESSOES SET ESTACAO = :"QUEM", MOMENTO = :"EM", BALCAO = :"EU", TOKEN = :"FICHA",
        VALIDADE = DATEADD(SECOND, %1, :"EM"), IMPRESSO = 0
      WHERE ORDER_ID = :"ID" AND IMPRESSO = :"FEITO" AND MOMENTO = :"DESDE"
        AND TOKEN IS NOT DISTINCT FROM :"VELHA" AND VALIDADE IS NOT DISTINCT FROM :"ATE";
    IF (ROW_COUNT > 0) THEN R = 'C';
    WHEN GDSCODE update_conflict, GDSCODE deadlock, GDSCODE lock_conflict, GDSCODE lock_timeout DO R = 'B';
  END
  IF (R = 'C') THEN
  BEGIN
    DONO = QUEM;
    DESDE = EM;
  END
END
DECLARE PROCEDURE PRINTED (ID VARCHAR(100), QUEM VARCHAR(30), EU VARCHAR(40), EM TIMESTAMP)
AS
BEGIN
  UPDATE ZORU_IMPRESSOES SET ESTACAO = :"QUEM", MOMENTO = :"EM", IMPRESSO = 1, BALCAO = :"EU",
      TOKEN = NULL, VALIDADE = NULL
    WHERE ORDER_ID = :"ID" AND IMPRESSO <> 1;
  IF (ROW_COUNT = 0) THEN
  BEGIN
    INSERT INTO ZORU_IMPRESSOES (ORDER_ID, ESTACAO, MOMENTO, IMPRESSO, BALCAO)
      VALUES (:"ID", :"QUEM", :"EM", 1, :"EU");
    -- Printed elsewhere before: the first printout keeps its row.
    WHEN GDSCODE unique_key_violation DO BEGIN END
  END
END
)";

// Counters whose last list is within three of their intervals, by the server's clock; an older
// version's row (its own clock) counts while no current counter shows its name.
const char* const kCounts = R"(
  SELECT COUNT(*) FROM ZORU_BALCOES
    WHERE DATEADD(SECOND, 3 * INTERVALO, ULTIMA_LISTA) >= :"AGORA" INTO :"ATIVAS";
  SELECT COUNT(*) FROM ZORU_ESTACOES E
    WHERE DATEADD(SECOND, 3 * E.INTERVALO, E.ULTIMA_LISTA) >= :"AGORA"
      AND NOT EXISTS (SELECT 1 FROM ZORU_BALCOES B WHERE B.ESTACAO = E.ESTACAO) INTO :"VELHAS";
  ATIVAS = ATIVAS + VELHAS;
  SELECT COUNT(*) FROM ZORU_BALCOES
    WHERE ESTACAO = :"EU" AND BALCAO <> :"EUID"
      AND DATEADD(SECOND, 3 * INTERVALO, ULTIMA_LISTA) >= :"AGORA" INTO :"MESMO";
)";

// The text has a fixed number of slots (kSlots) for printouts and for claims, whatever the request
// holds, so it never changes and one prepared statement serves every round. A slot bound to NULL
// is skipped by its IF.
QString roundSql()
{
    QString params = QStringLiteral("EU VARCHAR(30) = :ESTACAO, EUID VARCHAR(40) = :BALCAO, "
                                    "FICHA VARCHAR(40) = :TOKEN, CADA INTEGER = :INTERVALO");
    QString body;
    for (int i = 1; i <= RoundRequest::kSlots; ++i) {
        params += QStringLiteral(", P%1 VARCHAR(100) = :P%1, T%1 TIMESTAMP = :T%1").arg(i);
        // The printouts run before the claims: an order that stands in both P1 and C1 is first
        // marked IMPRESSO = 1, and its claim then answers 'P' instead of winning it a second time.
        // A printout without a time takes the server's.
        body += QStringLiteral("  IF (P%1 IS NOT NULL) THEN EXECUTE PROCEDURE PRINTED(P%1, EU, EUID, "
                               "COALESCE(T%1, AGORA));\n")
                    .arg(i);
    }
    for (int i = 1; i <= RoundRequest::kSlots; ++i) {
        params += QStringLiteral(", C%1 VARCHAR(100) = :C%1").arg(i);
        // Each filled claim slot yields its own row through SUSPEND: 'C' won, 'P' printed already,
        // 'B' held by another or lost to a conflict. PEDIDO is set first so that the row names its
        // order.
        body += QStringLiteral(
                    "  IF (C%1 IS NOT NULL) THEN\n  BEGIN\n    PEDIDO = C%1;\n"
                    "    EXECUTE PROCEDURE CLAIM(C%1, EU, EUID, FICHA, AGORA) RETURNING_VALUES TIPO, DONO, "
                    "DESDE;\n    SUSPEND;\n  END\n")
                    .arg(i);
    }
    // The heartbeat is written before the counts, so this counter is among the active ones it
    // reads. The closing 'N' row comes even when nothing was claimed, and it alone carries the
    // counts. PEDIDO, DONO and DESDE are set to NULL before it because output variables keep the
    // values of the last claim. The arguments go in one arg() call, so the inserted SQL is not
    // searched for place markers again.
    return QStringLiteral("EXECUTE BLOCK (%1)\n"
                          "RETURNS (TIPO CHAR(1), PEDIDO VARCHAR(100), DONO VARCHAR(30), DESDE TIMESTAMP, "
                          "ATIVAS INTEGER, MESMO INTEGER, AGORA TIMESTAMP)\nAS\nDECLARE VELHAS INTEGER;\n%2\n"
                          "BEGIN\n"
                          "  AGORA = CURRENT_TIMESTAMP;\n"
                          "  UPDATE OR INSERT INTO ZORU_BALCOES (BALCAO, ESTACAO, ULTIMA_LISTA, INTERVALO)\n"
                          "    VALUES (:\"EUID\", :\"EU\", :\"AGORA\", :\"CADA\") MATCHING (BALCAO);\n"
                          "%3"
                          "  TIPO = 'N';\n  PEDIDO = NULL;\n  DONO = NULL;\n  DESDE = NULL;\n"
                          "%4"
                          "  SUSPEND;\nEND")
        .arg(params, QString::fromLatin1(kClaimRoutine).arg(kClaimTakeoverSecs), body,
             QString::fromLatin1(kCounts));
}

// The claim still this round's (its token), and then every claim of the round renewed: one trip.
QString confirmSql()
{
    // The UPDATE looks at the token and not at the order, so confirming the first of five orders
    // also extends the other four while they wait for the printer. It does not look at VALIDADE: a
    // lease that ran out but that nobody took over is renewed and still counts as ours. MEU is 0
    // once another counter's token stands in the row, or once PRINTED has cleared it.
    return QStringLiteral(
               "EXECUTE BLOCK (ID VARCHAR(100) = :PEDIDO, FICHA VARCHAR(40) = :TOKEN)\n"
               "RETURNS (MEU INTEGER)\nAS\nBEGIN\n"
               "  UPDATE ZORU_IMPRESSOES SET VALIDADE = DATEADD(SECOND, %1, CURRENT_TIMESTAMP)\n"
               "    WHERE TOKEN = :\"FICHA\" AND IMPRESSO = 0;\n"
               "  SELECT COUNT(*) FROM ZORU_IMPRESSOES\n"
               "    WHERE ORDER_ID = :\"ID\" AND TOKEN = :\"FICHA\" AND IMPRESSO = 0 INTO :\"MEU\";\n"
               "  SUSPEND;\nEND")
        .arg(kClaimTakeoverSecs);
}

// Deleting the row frees the order at once: the next claim finds no row and inserts its own,
// without waiting for the lease to run out. The token and IMPRESSO = 0 keep this from removing a
// claim taken over by another counter, or a printout.
const char* const kRelease =
    "DELETE FROM ZORU_IMPRESSOES WHERE ORDER_ID = :ORDERID AND TOKEN = :TOKEN AND IMPRESSO = 0";

// A printout by "Imprimir Pedido" (IMPRESSO 2): the order counts as printed for its cancellation,
// and is still printed by itself (a claim takes the row over); a row already there (a claim under
// way, a printout) stays as it is.
const char* const kByHand =
    "EXECUTE BLOCK (ID VARCHAR(100) = :PEDIDO, QUEM VARCHAR(30) = :ESTACAO, EU VARCHAR(40) = :BALCAO)\n"
    "AS\nBEGIN\n"
    "  INSERT INTO ZORU_IMPRESSOES (ORDER_ID, ESTACAO, MOMENTO, IMPRESSO, BALCAO)\n"
    "    VALUES (:\"ID\", :\"QUEM\", CURRENT_TIMESTAMP, 2, :\"EU\");\n"
    "  WHEN GDSCODE unique_key_violation DO BEGIN END\n"
    "END";

// Finds the row in whatever state it is: a claim under way (0), printed by itself (1) or by hand
// (2). The reader has to look at IMPRESSO to tell them apart.
const char* const kPrintedIn =
    "SELECT ESTACAO, MOMENTO, IMPRESSO FROM ZORU_IMPRESSOES WHERE ORDER_ID = :ORDERID";

// Every current counter of the last days, and the older versions' rows of names no current
// counter shows.
QString stationsSql(int days)
{
    // The older rows have no counter id, so the second half gives a NULL cast to the width of
    // BALCAO to match the first. Sorting is by position, station name and then counter, which puts
    // counters sharing a name side by side.
    return QStringLiteral(
               "SELECT BALCAO, ESTACAO, ULTIMA_LISTA, INTERVALO, CURRENT_TIMESTAMP AS AGORA FROM "
               "ZORU_BALCOES\n"
               "  WHERE ULTIMA_LISTA >= DATEADD(DAY, -%1, CURRENT_TIMESTAMP)\n"
               "UNION ALL SELECT CAST(NULL AS VARCHAR(40)), E.ESTACAO, E.ULTIMA_LISTA, E.INTERVALO, "
               "CURRENT_TIMESTAMP FROM ZORU_ESTACOES E\n"
               "  WHERE E.ULTIMA_LISTA >= DATEADD(DAY, -%1, CURRENT_TIMESTAMP)\n"
               "    AND NOT EXISTS (SELECT 1 FROM ZORU_BALCOES B WHERE B.ESTACAO = E.ESTACAO)\n"
               "ORDER BY 2, 1")
        .arg(days);
}

// The load's record and read. Each counter drops only its own old rows, so two counters never
// wait on each other's deletes; the sender is read where the table of hand-offs names it.
QString openedSql(const ownschema::Presence& p)
{
    QString sent;
    if (p.hasTable(QStringLiteral("ZORU_PDV_ENVIOS"))) {
        // Without the ESTACAO column only the time is read; ENVIOU stays NULL and watchLine()
        // words the line without a sender. Without the table neither is read, and both stay NULL.
        const bool named = p.hasColumn(QStringLiteral("ZORU_PDV_ENVIOS"), QStringLiteral("ESTACAO"));
        sent = QStringLiteral("  SELECT %1MOMENTO FROM ZORU_PDV_ENVIOS WHERE ORDER_ID = :\"ID\" AND MARCA IS "
                              "NOT NULL\n    INTO %2:\"ENVIADO\";\n")
                   .arg(named ? QStringLiteral("ESTACAO, ") : QString(),
                        named ? QStringLiteral(":\"ENVIOU\", ") : QString());
    }
    // Opening the same order again at a station refreshes its row's time instead of adding a row.
    // Of the other stations' openings only the latest within kOpenedWithinSecs is returned. The
    // block ends in one SUSPEND, so a row comes back even when no other station opened the order.
    return QStringLiteral(
               "EXECUTE BLOCK (EU VARCHAR(30) = :ESTACAO, ID VARCHAR(100) = :PEDIDO)\n"
               "RETURNS (OUTRA VARCHAR(30), DESDE TIMESTAMP, ENVIOU VARCHAR(30), ENVIADO TIMESTAMP, "
               "AGORA TIMESTAMP)\nAS\n"
               "BEGIN\n"
               "  AGORA = CURRENT_TIMESTAMP;\n"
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

// One token covers all the claims of a round. Without braces a UUID is 36 characters, which fits
// the 40 of TOKEN.
QString newClaimToken()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The server reads this form into a TIMESTAMP parameter.
QString timestampText(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

// The limit is the one the active count uses, so both agree at the edge: with an interval of 35
// seconds, a list 105 seconds old is still current and one of 106 is silent. 3LL makes the product
// 64-bit, so a large interval cannot overflow it.
bool StationSeen::silentAt(const QDateTime& now) const
{
    return lastList.addSecs(3LL * intervalSecs) < now;
}

// The warning about a repeated name is added to either state; nameShared is worked out in
// stationsSeen(), over the whole list.
QString stationStateText(const StationSeen& seen, const QDateTime& now)
{
    QString state =
        seen.silentAt(now)
            ? QStringLiteral("SEM ATUALIZAR DESDE %1").arg(seen.lastList.toString(QStringLiteral("HH:mm")))
            : QStringLiteral("Atualizando");
    if (seen.nameShared)
        state += QStringLiteral(" - NOME REPETIDO EM OUTRO BALCÃO");
    return state;
}

// An order already sent to the point of sale outranks another counter's opening, so only one of
// the two is ever told. The result is empty when neither is known. Pass the server's time as
// `now`, since the times in the watch were written by the server.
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
    // Whole minutes, rounded down: opened at 14:00:00 and read at 14:02:05 is 125 seconds, so 2
    // minutes.
    return QStringLiteral("PEDIDO ABERTO TAMBÉM EM %1 HÁ %2").arg(w.openedBy, orders::waitText(int(minutes)));
}

PharmacyLedger::PharmacyLedger(FbConnection& connection) : m_connection(connection)
{
}

// Defined here, where FbStatement is a complete type, because the statements held by pointer are
// deleted with the ledger.
PharmacyLedger::~PharmacyLedger() = default;

// True only when everything the round's block names is there: the claim columns TOKEN, VALIDADE
// and BALCAO, and both counter tables, since the counts also read the older ZORU_ESTACOES. The
// table of openings is left out on purpose of this answer: opened() checks it by itself, so
// lacking it does not stop the rounds.
bool PharmacyLedger::prepareTables()
{
    const ownschema::Presence p = ownschema::ensure(m_connection);
    const QString claims = QStringLiteral("ZORU_IMPRESSOES");
    return p.hasTable(claims) && p.hasColumn(claims, QStringLiteral("TOKEN")) &&
           p.hasColumn(claims, QStringLiteral("VALIDADE")) && p.hasColumn(claims, QStringLiteral("BALCAO")) &&
           p.hasTable(QStringLiteral("ZORU_ESTACOES")) && p.hasTable(QStringLiteral("ZORU_BALCOES"));
}

// Takes at most kSlots claims and kSlots printouts; more throws before anything is sent, so the
// caller has to split a longer list. Keep the token of the answer: confirm() and release() need
// it.
RoundAnswer PharmacyLedger::round(const RoundRequest& request)
{
    if (request.claims.size() > RoundRequest::kSlots || request.printouts.size() > RoundRequest::kSlots)
        throw ZoruError(QStringLiteral("too many orders for one round"));
    if (!m_round)
        m_round = std::make_unique<FbStatement>(m_connection);
    FbStatement& s = *m_round;
    if (!s.prepared())
        s.prepare(roundSql());
    RoundAnswer answer;
    // A token given by the caller is used as it is, so claims made in several calls can share one
    // and be renewed together.
    answer.token = request.token.isEmpty() ? newClaimToken() : request.token;
    s.clearParams();
    s.setText(QStringLiteral("ESTACAO"), request.station.left(30));
    // Without an id the counter is known by its station name. The cuts keep to the 40 characters
    // of BALCAO: "NOME:" takes 5 and leaves 35 for the name.
    s.setText(QStringLiteral("BALCAO"), request.counterId.isEmpty()
                                            ? QStringLiteral("NOME:") + request.station.left(35)
                                            : request.counterId.left(40));
    s.setText(QStringLiteral("TOKEN"), answer.token);
    s.setInt(QStringLiteral("INTERVALO"), request.intervalSecs);
    // Runs over all the slots, not just the filled ones, because the statement names every
    // parameter. The parameters count from 1: the first order, index 0, goes to P1, T1 and C1.
    for (int i = 0; i < RoundRequest::kSlots; ++i) {
        const QString n = QString::number(i + 1);
        if (i < request.printouts.size() && request.printouts[i].second.isValid())
            s.setText(QStringLiteral("T") + n, timestampText(request.printouts[i].second));
        else
            s.setNull(QStringLiteral("T") + n);
        if (i < request.printouts.size())
            s.setText(QStringLiteral("P") + n, request.printouts[i].first);
        else
            s.setNull(QStringLiteral("P") + n);
        if (i < request.claims.size())
            s.setText(QStringLiteral("C") + n, request.claims[i]);
        else
            s.setNull(QStringLiteral("C") + n);
    }
    s.execute();
    for (s.first(); !s.eof(); s.next()) {
        const QString kind = s.asString(QStringLiteral("TIPO"));
        const QString order = s.asString(QStringLiteral("PEDIDO"));
        if (kind == QLatin1String("N")) {
            answer.activeStations = static_cast<int>(s.asInt(QStringLiteral("ATIVAS")));
            answer.sameName = static_cast<int>(s.asInt(QStringLiteral("MESMO")));
            answer.serverNow = s.value(QStringLiteral("AGORA")).toDateTime();
        } else if (kind == QLatin1String("C")) {
            answer.claimed << order;
        } else {
            // Both 'P' and 'B' land here, told apart by the last field: true for a printout, false
            // for an order that could not be claimed now. A 'B' from an insert that collided has
            // neither owner nor time, since no row had been read.
            answer.others.insert(order, PrintedIn{s.asString(QStringLiteral("DONO")),
                                                  s.value(QStringLiteral("DESDE")).toDateTime(),
                                                  kind == QLatin1String("P")});
        }
    }
    return answer;
}

// To be asked right before printing, as the lease may have been taken over since the round. False
// means the order is no longer claimed under this token.
bool PharmacyLedger::confirm(const QString& orderId, const QString& token)
{
    if (!m_confirm)
        m_confirm = std::make_unique<FbStatement>(m_connection);
    FbStatement& s = *m_confirm;
    if (!s.prepared())
        s.prepare(confirmSql());
    s.clearParams();
    s.setText(QStringLiteral("PEDIDO"), orderId);
    s.setText(QStringLiteral("TOKEN"), token);
    s.execute();
    return !s.eof() && s.asInt(QStringLiteral("MEU")) > 0;
}

// `serverNow` may be null, and is left as it was when no row comes back, so the caller should give
// it a value first.
OrderWatch PharmacyLedger::opened(const QString& station, const QString& orderId, QDateTime* serverNow)
{
    if (!m_opened)
        m_opened = std::make_unique<FbStatement>(m_connection);
    FbStatement& s = *m_opened;
    if (!s.prepared()) {
        // The SQL depends on which tables and columns exist, so they are looked up before
        // preparing and not on later calls. While the table of openings is missing the statement
        // stays unprepared, and the next call looks again.
        const ownschema::Presence p = ownschema::ensure(m_connection);
        // A database that would not take the table: nothing recorded, nothing to tell.
        if (!p.hasTable(QStringLiteral("ZORU_ABERTURAS")))
            return {};
        s.prepare(openedSql(p));
    }
    s.clearParams();
    s.setText(QStringLiteral("ESTACAO"), station);
    s.setText(QStringLiteral("PEDIDO"), orderId);
    s.execute();
    OrderWatch w;
    if (s.eof())
        return w;
    if (serverNow)
        *serverNow = s.value(QStringLiteral("AGORA")).toDateTime();
    w.openedBy = s.asString(QStringLiteral("OUTRA")).trimmed();
    // A NULL time leaves the field invalid, which is how watchLine() knows there was no opening;
    // the sending time below works the same way.
    if (!s.isNull(QStringLiteral("DESDE")))
        w.openedAt = s.value(QStringLiteral("DESDE")).toDateTime();
    w.sentBy = s.asString(QStringLiteral("ENVIOU")).trimmed();
    if (!s.isNull(QStringLiteral("ENVIADO")))
        w.sentAt = s.value(QStringLiteral("ENVIADO")).toDateTime();
    return w;
}

// Does not report whether a row was deleted: giving back a claim that was taken over or printed
// meanwhile changes nothing.
void PharmacyLedger::release(const QString& orderId, const QString& token)
{
    FbStatement s(m_connection);
    s.prepare(QLatin1String(kRelease));
    s.setText(QStringLiteral("ORDERID"), orderId);
    s.setText(QStringLiteral("TOKEN"), token);
    s.execute();
}

void PharmacyLedger::printedByHand(const QString& orderId, const QString& station, const QString& counterId)
{
    FbStatement s(m_connection);
    s.prepare(QLatin1String(kByHand));
    s.setText(QStringLiteral("PEDIDO"), orderId);
    s.setText(QStringLiteral("ESTACAO"), station.left(30));
    s.setText(QStringLiteral("BALCAO"), counterId.left(40));
    s.execute();
}

// True means only that the order has a row, not that it was printed: the last field of `out` is
// true for IMPRESSO 1 alone, and false for a claim or a printout by hand. When there is no row,
// `out` is left untouched.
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

QList<StationSeen> PharmacyLedger::stationsSeen(int days)
{
    FbStatement s(m_connection);
    s.execute(stationsSql(days));
    QList<StationSeen> out;
    QHash<QString, int> perName;
    for (s.first(); !s.eof(); s.next()) {
        // Each row carries the server's time next to its last list, so silence can be judged
        // without this machine's clock. The name is trimmed before it is counted, so trailing
        // blanks do not hide a repeated one.
        StationSeen seen{s.asString(QStringLiteral("ESTACAO")).trimmed(),
                         s.value(QStringLiteral("ULTIMA_LISTA")).toDateTime(),
                         static_cast<int>(s.asInt(QStringLiteral("INTERVALO"))),
                         s.asString(QStringLiteral("BALCAO")).trimmed(),
                         s.value(QStringLiteral("AGORA")).toDateTime()};
        ++perName[seen.station];
        out.append(seen);
    }
    // A second pass is needed because a name's first row is read before its repeat is known: with
    // two rows named alike the count ends at 2 and both are marked.
    for (StationSeen& seen : out)
        seen.nameShared = perName.value(seen.station) > 1;
    return out;
}

} // namespace pos
