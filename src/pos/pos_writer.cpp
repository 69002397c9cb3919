/*
 * Puts an order and its items into the point of sale's tables through one Firebird connection, and
 * keeps a per-order row that serialises hand-offs between workstations. The usual path is lock,
 * then the checks (writtenMark, alreadySent), then write, then mark with the CODIGO that write
 * returned. The PosWriter methods issue no commit or rollback themselves: the caller owns the
 * transaction, and the order's lock lasts exactly as long as it does. What the database offers for
 * the hand-off table is found out once and remembered in flags that lock, writtenMark and mark
 * consult.
 */
#include "pos/pos_writer.h"
#include "common/errors.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "data/own_schema.h"
#include "pos/handoff.h"

#include <firebird/Interface.h>

namespace pos {

namespace {

// The order row takes its CODIGO from the generator within its own statement and hands it back,
// so the items carry that very value whatever other workstations draw meanwhile.
const char* const kInsertOrder =
    "INSERT INTO PEDIDOSWEB (CODIGO, ID, ORDER_ID, CLIENTE, NOME, EMAIL, CPF, ENDERECO, NUMERO, BAIRRO, "
    "CIDADE, CEP, ESTADO, STATUS, DATA, HORA, VALORTOTAL, CIRADO_EM, DESCONTO, WEBAPP, OBS, JSON, CANCELADO, "
    "ACRESSIMO, TROCO, TAXAENTREGA, COMPLEMENTO, MARKETPLACE) "
    "VALUES (GEN_ID(GEN_PEDIDOSWEB_ID, 1), :CODIGO, :ORDERID, :CLIENTE, :CLIENTE, :EMAIL, :DOCUMENTO, "
    ":ENDERECO, :NUMERO, :BAIRRO, :CIDADE, :CEP, :ESTADO, :STATUSPEDIDOPDV, :DATA, :HORA, :VALORTOTAL, "
    ":CIRADO_EM, :DESCONTO, 1, :OBS, :JSON, 'N', :ACRESSIMO, :TROCO, :ENTREGA, :COMPLEMENTO, :APP) "
    "RETURNING CODIGO";

// PEDIDOWEB ties each item to its order through the CODIGO returned by the order insert. The
// item's own CODIGO comes from a separate generator and is not read back.
const char* const kInsertItem =
    "INSERT INTO PEDIDOSWEBITENS (CODIGO, PEDIDOWEB, WEBAPP, COD_API, SKU, EAN, DESCRICAO, VALORUNITARIO, "
    "QUANTIDADE, SUBTOTAL, DESCONTO, TAXAENTREGA, ACRESSIMO, TOTALITEM, IMAGEM, CANCELADO, RESPONSAVEL, "
    "SKU_EXTERNO, EAN_EXTERNO) "
    "VALUES (GEN_ID(GEN_PEDIDOSWEBITENS_ID, 1), :PEDIDOWEB, 1, :COD_API, :SKU, :EAN, :DESCRICAO, "
    ":VALORUNITARIO, :QUANTIDADE, :SUBTOTAL, :DESCONTO, :TAXAENTREGA, :ACRESSIMO, :TOTALITEM, :IMAGEM, 'N', "
    "NULL, NULL, NULL)";

// Every row of the order: whether one counts as sent is countsAsSent's to say.
const char* const kOrderRows = "SELECT CANCELADO FROM PEDIDOSWEB WHERE ORDER_ID = :ORDERID";

// Used only to ask whether the table exists and has its column. The statements below spell the
// name out again, so a rename has to reach them too.
const char* const kHandOffTable = "ZORU_PDV_ENVIOS";
// The lock: a new row, or an update of the order's row, held until the transaction ends.
const char* const kLock = "UPDATE OR INSERT INTO ZORU_PDV_ENVIOS (ORDER_ID, MOMENTO) VALUES (:ORDERID, "
                          "CURRENT_TIMESTAMP) MATCHING (ORDER_ID)";
// MARCA is not among the columns the lock statement writes, so taking the lock again leaves an
// earlier hand-off's mark readable.
const char* const kReadMark = "SELECT MARCA FROM ZORU_PDV_ENVIOS WHERE ORDER_ID = :ORDERID";
// A plain UPDATE: it changes nothing when the order has no row yet, so it relies on the row that
// lock put there.
const char* const kSetMark =
    "UPDATE ZORU_PDV_ENVIOS SET MARCA = :MARCA, PEDIDOWEB = :PEDIDOWEB, MOMENTO = CURRENT_TIMESTAMP "
    "WHERE ORDER_ID = :ORDERID";
// The same trip, with the counter that hands the order off.
const char* const kSetMarkAndStation =
    "UPDATE ZORU_PDV_ENVIOS SET MARCA = :MARCA, PEDIDOWEB = :PEDIDOWEB, MOMENTO = CURRENT_TIMESTAMP, "
    "ESTACAO = :ESTACAO WHERE ORDER_ID = :ORDERID";

} // namespace

// One statement per task, all bound to the same connection. The struct is defined here so that the
// header needs no FbStatement.
struct PosWriter::Statements {
    explicit Statements(FbConnection& c) : alreadySent(c), order(c), item(c), lock(c), readMark(c), mark(c) {}
    FbStatement alreadySent;
    FbStatement order;
    FbStatement item;
    FbStatement lock;
    FbStatement readMark;
    FbStatement mark;
};

#ifdef ZORU_TEST_HOOKS
std::function<void()> afterOrderRowForTests;
#endif

// Examples: NULL gives false, "Y" and "Y  " give false, while "N", an empty text and a lower-case
// "y" all give true.
bool countsAsSent(const QVariant& cancelado)
{
    if (!cancelado.isValid() || cancelado.isNull())
        return false;
    // Only trailing blanks go: a blank before the letter still makes the value different from "Y",
    // and so counts as sent.
    QString text = cancelado.toString();
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text != QLatin1String("Y");
}

bool isLockConflict(const ZoruError& e)
{
    // An error that is not a DbError gives a null pointer here and so is no conflict. The
    // uniqueness codes belong to the list because two transactions can both find no row for an
    // order and both insert one: the later one then fails on the key rather than on a row lock.
    const auto* db = dynamic_cast<const DbError*>(&e);
    return db && (db->has(isc_lock_conflict) || db->has(isc_update_conflict) || db->has(isc_lock_timeout) ||
                  db->has(isc_deadlock) || db->has(isc_unique_key_violation) || db->has(isc_no_dup));
}

// Works once per PosWriter. The ready flag is set last, so if ensure throws, the next call tries
// again instead of trusting flags that were never filled in.
void PosWriter::prepareHandOffTable()
{
    if (m_handOffTableReady)
        return;
    // Without the right to create it, the hand-off goes on as it did before the table existed.
    const ownschema::Presence p = ownschema::ensure(m_connection);
    m_hasHandOffTable = p.hasTable(QLatin1String(kHandOffTable));
    m_hasStationColumn = p.hasColumn(QLatin1String(kHandOffTable), QStringLiteral("ESTACAO"));
    m_handOffTableReady = true;
}

// The statement, prepared at its first use on this connection.
static FbStatement& preparedStatement(FbStatement& s, const char* sql)
{
    if (!s.prepared())
        s.prepare(QLatin1String(sql));
    return s;
}

void PosWriter::lock(const QString& orderId)
{
    prepareHandOffTable();
    if (!m_hasHandOffTable)
        return;
    // Executing the statement is what takes the lock; there is no result to read. The row stays
    // held after this method returns, until the transaction ends.
    FbStatement& s = preparedStatement(m_cmd->lock, kLock);
    s.setText(QStringLiteral("ORDERID"), orderId);
    s.execute();
}

QString PosWriter::writtenMark(const QString& orderId)
{
    prepareHandOffTable();
    if (!m_hasHandOffTable)
        return {};
    FbStatement& s = preparedStatement(m_cmd->readMark, kReadMark);
    s.setText(QStringLiteral("ORDERID"), orderId);
    s.execute();
    // An empty result covers both an order without a row and a row whose MARCA is empty, such as
    // one that has been locked but not yet marked.
    return s.eof() ? QString() : s.value(QStringLiteral("MARCA")).toString();
}

// Unlike lock and writtenMark, this does not prepare the table. Called on a fresh PosWriter it
// would find m_hasHandOffTable still false and return without marking, so one of those two must
// have run first.
void PosWriter::mark(const QString& orderId, const QString& token, qint64 code)
{
    if (!m_hasHandOffTable)
        return;
    // The SQL is chosen only at the first preparation. That holds because m_hasStationColumn does
    // not change once the table has been looked at; the ESTACAO parameter below exists only in the
    // longer statement.
    FbStatement& s = preparedStatement(m_cmd->mark, m_hasStationColumn ? kSetMarkAndStation : kSetMark);
    if (m_hasStationColumn) {
        if (m_station.isEmpty())
            s.setNull(QStringLiteral("ESTACAO"));
        else
            s.setText(QStringLiteral("ESTACAO"), m_station);
    }
    s.setText(QStringLiteral("MARCA"), token);
    s.setInt(QStringLiteral("PEDIDOWEB"), code);
    s.setText(QStringLiteral("ORDERID"), orderId);
    s.execute();
}

PosWriter::PosWriter(FbConnection& connection, QString station)
    : m_connection(connection), m_cmd(std::make_unique<Statements>(connection)), m_station(std::move(station))
{
}

// Defined here, where Statements is complete: the unique_ptr could not destroy it from the header.
PosWriter::~PosWriter() = default;

bool PosWriter::alreadySent(const QString& orderId)
{
    FbStatement& s = preparedStatement(m_cmd->alreadySent, kOrderRows);
    s.setText(QStringLiteral("ORDERID"), orderId);
    s.execute();
    // One row that counts is enough, whatever the others say: rows 'Y' and 'N' give true, while
    // 'Y' and NULL give false. A cancelled order can therefore be handed off again beside its old
    // row.
    for (s.first(); !s.eof(); s.next())
        if (countsAsSent(s.value(QStringLiteral("CANCELADO"))))
            return true;
    return false;
}

qint64 PosWriter::write(const PosOrder& p)
{
    FbStatement& s = preparedStatement(m_cmd->order, kInsertOrder);
    // The parameter named CODIGO fills the column ID, not CODIGO, which the generator supplies.
    // Likewise CLIENTE fills both CLIENTE and NOME.
    s.setText(QStringLiteral("CODIGO"), p.id);
    s.setText(QStringLiteral("ORDERID"), p.orderId);
    s.setText(QStringLiteral("CLIENTE"), p.cliente);
    s.setText(QStringLiteral("EMAIL"), p.email);
    s.setText(QStringLiteral("DOCUMENTO"), p.cpf);
    if (p.endereco.isEmpty())
        s.setNull(QStringLiteral("ENDERECO"));
    else
        s.setText(QStringLiteral("ENDERECO"), p.endereco);
    // The house number keeps the type it arrived with: text is bound as text, and anything else
    // goes through toLongLong, which gives 0 for a value it cannot convert.
    if (p.numero.typeId() == QMetaType::QString)
        s.setText(QStringLiteral("NUMERO"), p.numero.toString());
    else
        s.setInt(QStringLiteral("NUMERO"), p.numero.toLongLong());
    s.setText(QStringLiteral("BAIRRO"), p.bairro);
    s.setText(QStringLiteral("CIDADE"), p.cidade);
    s.setText(QStringLiteral("CEP"), p.cep);
    s.setText(QStringLiteral("ESTADO"), p.estado);
    s.setText(QStringLiteral("STATUSPEDIDOPDV"), p.status);
    s.setText(QStringLiteral("DATA"), p.data);
    s.setText(QStringLiteral("HORA"), p.hora);
    s.setCurrency(QStringLiteral("VALORTOTAL"), p.valorTotal);
    s.setText(QStringLiteral("CIRADO_EM"), p.ciradoEm);
    s.setCurrency(QStringLiteral("DESCONTO"), p.desconto);
    s.setText(QStringLiteral("OBS"), p.obs);
    s.setBlobText(QStringLiteral("JSON"), p.json);
    s.setCurrency(QStringLiteral("ACRESSIMO"), p.acressimo);
    s.setCurrency(QStringLiteral("TROCO"), p.troco);
    s.setCurrency(QStringLiteral("ENTREGA"), p.taxaEntrega);
    s.setText(QStringLiteral("COMPLEMENTO"), p.complemento);
    s.setText(QStringLiteral("APP"), p.marketplace);
    s.execute();
    // This is the generated key from the RETURNING clause, not the p.id bound above. It has to be
    // read before the items, which carry it as PEDIDOWEB.
    const qint64 code = s.asInt(QStringLiteral("CODIGO"));
#ifdef ZORU_TEST_HOOKS
    if (afterOrderRowForTests)
        afterOrderRowForTests();
#endif

    // An order without items leaves just its order row. If an item fails, the exception leaves the
    // order row and the earlier items in the open transaction, so the caller must roll back to
    // avoid a partial order.
    FbStatement& it = preparedStatement(m_cmd->item, kInsertItem);
    for (const PosItem& i : p.itens) {
        it.setInt(QStringLiteral("PEDIDOWEB"), code);
        it.setText(QStringLiteral("COD_API"), i.codApi);
        it.setText(QStringLiteral("SKU"), i.sku);
        it.setText(QStringLiteral("EAN"), i.ean);
        it.setText(QStringLiteral("DESCRICAO"), i.descricao);
        it.setDouble(QStringLiteral("VALORUNITARIO"), i.valorUnitario);
        it.setDouble(QStringLiteral("QUANTIDADE"), i.quantidade);
        it.setDouble(QStringLiteral("SUBTOTAL"), i.subtotal);
        it.setDouble(QStringLiteral("DESCONTO"), i.desconto);
        it.setDouble(QStringLiteral("TAXAENTREGA"), i.taxaEntrega);
        it.setDouble(QStringLiteral("ACRESSIMO"), i.acressimo);
        it.setDouble(QStringLiteral("TOTALITEM"), i.totalItem);
        it.setText(QStringLiteral("IMAGEM"), i.imagem);
        it.execute();
    }
    return code;
}

} // namespace pos
