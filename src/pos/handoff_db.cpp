#include "common/errors.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "data/own_schema.h"
#include "pos/handoff.h"
#include "pos/journal.h"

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

const char* const kInsertItem =
    "INSERT INTO PEDIDOSWEBITENS (CODIGO, PEDIDOWEB, WEBAPP, COD_API, SKU, EAN, DESCRICAO, VALORUNITARIO, "
    "QUANTIDADE, SUBTOTAL, DESCONTO, TAXAENTREGA, ACRESSIMO, TOTALITEM, IMAGEM, CANCELADO, RESPONSAVEL, "
    "SKU_EXTERNO, EAN_EXTERNO) "
    "VALUES (GEN_ID(GEN_PEDIDOSWEBITENS_ID, 1), :PEDIDOWEB, 1, :COD_API, :SKU, :EAN, :DESCRICAO, "
    ":VALORUNITARIO, :QUANTIDADE, :SUBTOTAL, :DESCONTO, :TAXAENTREGA, :ACRESSIMO, :TOTALITEM, :IMAGEM, 'N', "
    "NULL, NULL, NULL)";

const char* const kAlreadySent =
    "SELECT CODIGO FROM PEDIDOSWEB WHERE ORDER_ID = :ORDERID AND CANCELADO <> 'Y'";

const char* const kHandOffTable = "ZORU_PDV_ENVIOS";
// The lock: a new row, or an update of the order's row, held until the transaction ends.
const char* const kLock = "UPDATE OR INSERT INTO ZORU_PDV_ENVIOS (ORDER_ID, MOMENTO) VALUES (:ORDERID, "
                          "CURRENT_TIMESTAMP) MATCHING (ORDER_ID)";
const char* const kReadMark = "SELECT MARCA FROM ZORU_PDV_ENVIOS WHERE ORDER_ID = :ORDERID";
const char* const kSetMark =
    "UPDATE ZORU_PDV_ENVIOS SET MARCA = :MARCA, PEDIDOWEB = :PEDIDOWEB, MOMENTO = CURRENT_TIMESTAMP "
    "WHERE ORDER_ID = :ORDERID";

void rollbackQuietly(FbConnection& c)
{
    try {
        c.rollback();
    } catch (...) {
        // A connection that has gone has nothing left to undo.
    }
}

QString conflictText()
{
    return QStringLiteral("O PEDIDO ESTÁ SENDO ENVIADO PARA O PDV POR OUTRA ESTAÇÃO NESTE MOMENTO.");
}

// Keeps the reason with the entry; a journal that cannot be written now keeps the older reason.
void noteReason(Journal& journal, JournalEntry& e, const QString& reason)
{
    e.lastError = reason;
    try {
        journal.put(e);
    } catch (const ZoruError&) {
    }
}

} // namespace

struct PosWriter::Statements {
    explicit Statements(FbConnection& c) : alreadySent(c), order(c), item(c), lock(c), readMark(c), mark(c) {}
    FbStatement alreadySent;
    FbStatement order;
    FbStatement item;
    FbStatement lock;
    FbStatement readMark;
    FbStatement mark;
};

bool isLockConflict(const ZoruError& e)
{
    const auto* db = dynamic_cast<const DbError*>(&e);
    return db && (db->has(isc_lock_conflict) || db->has(isc_update_conflict) || db->has(isc_lock_timeout) ||
                  db->has(isc_deadlock) || db->has(isc_unique_key_violation) || db->has(isc_no_dup));
}

void PosWriter::prepareHandOffTable()
{
    if (m_handOffTableReady)
        return;
    // Without the right to create it, the hand-off goes on as it did before the table existed.
    m_hasHandOffTable = ownschema::ensure(m_connection).hasTable(QLatin1String(kHandOffTable));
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
    return s.eof() ? QString() : s.value(QStringLiteral("MARCA")).toString();
}

void PosWriter::mark(const QString& orderId, const QString& token, qint64 code)
{
    if (!m_hasHandOffTable)
        return;
    FbStatement& s = preparedStatement(m_cmd->mark, kSetMark);
    s.setText(QStringLiteral("MARCA"), token);
    s.setInt(QStringLiteral("PEDIDOWEB"), code);
    s.setText(QStringLiteral("ORDERID"), orderId);
    s.execute();
}

PosWriter::PosWriter(FbConnection& connection)
    : m_connection(connection), m_cmd(std::make_unique<Statements>(connection))
{
}

PosWriter::~PosWriter() = default;

bool PosWriter::alreadySent(const QString& orderId)
{
    FbStatement& s = preparedStatement(m_cmd->alreadySent, kAlreadySent);
    s.setText(QStringLiteral("ORDERID"), orderId);
    s.execute();
    return s.rowCount() > 0;
}

qint64 PosWriter::write(const PosOrder& p)
{
    FbStatement& s = preparedStatement(m_cmd->order, kInsertOrder);
    s.setText(QStringLiteral("CODIGO"), p.id);
    s.setText(QStringLiteral("ORDERID"), p.orderId);
    s.setText(QStringLiteral("CLIENTE"), p.cliente);
    s.setText(QStringLiteral("EMAIL"), p.email);
    s.setText(QStringLiteral("DOCUMENTO"), p.cpf);
    if (p.endereco.isEmpty())
        s.setNull(QStringLiteral("ENDERECO"));
    else
        s.setText(QStringLiteral("ENDERECO"), p.endereco);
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
    const qint64 code = s.asInt(QStringLiteral("CODIGO"));
    if (afterOrderForTests)
        afterOrderForTests();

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

std::function<void(const char*)> stepForTests;

namespace {

void step(const char* name)
{
    if (stepForTests)
        stepForTests(name);
}

// One attempt; `tryAgain` is set when the lock was lost to a workstation that has finished.
HandOffResult attempt(PosWriter& writer, Journal& journal, JournalEntry& e, const HubCommit& hubCommit,
                      Mode mode, bool& tryAgain)
{
    FbConnection& c = writer.connection();
    const QString orderId = e.orderId();
    HandOffResult r;
    writer.prepareHandOffTable();
    step("travar");
    c.startTransaction();
    try {
        writer.lock(orderId);
    } catch (const DbError& err) {
        rollbackQuietly(c);
        if (!isLockConflict(err))
            throw;
        // Conflict after a wait shorter than the time-out: the other one has ended; look again.
        tryAgain = !err.has(isc_lock_timeout);
        r.outcome = HandOffOutcome::OtherWorkstation;
        r.error = conflictText();
        return r;
    }

    try {
        if (mode == Mode::Resolution && writer.writtenMark(orderId) == e.token) {
            rollbackQuietly(c);
            journal.remove(e);
            r.outcome = HandOffOutcome::AlreadyWritten;
            return r;
        }
        step("consultar");
        if (writer.alreadySent(orderId)) {
            rollbackQuietly(c);
            r.outcome = HandOffOutcome::Duplicate;
            if (mode == Mode::Resolution) {
                // In the point of sale once already (another hand-off wrote it): never a second time.
                journal.remove(e);
                return r;
            }
            // Sent before: it still leaves the feed, and nothing is written.
            const CommitResult commit = hubCommit(e);
            r.status = commit.status;
            if (commit.kind != CommitResult::Kind::Answered)
                throw HubError(commit.error);
            if (commit.status != 204)
                r.outcome = HandOffOutcome::HubRefused;
            return r;
        }
        step("gravar");
        r.code = writer.write(e.order);
        writer.mark(orderId, e.token, r.code);
        // Durable before the hub is asked: from here on, whatever happens, the entry is there.
        step("diario");
        if (mode == Mode::HandOff)
            journal.put(e);
    } catch (...) {
        rollbackQuietly(c);
        throw;
    }

    // An entry kept by an older version of the program names no feed entry: the hub had taken (or
    // may have taken) that order already, and it is written without a new commit.
    CommitResult commit;
    if (e.zoruId.isEmpty() && mode == Mode::Resolution)
        commit.status = 204;
    else {
        step("hub");
        commit = hubCommit(e);
    }
    r.status = commit.status;

    auto keep = [&](const QString& reason) {
        rollbackQuietly(c);
        noteReason(journal, e, reason);
        r.outcome = HandOffOutcome::Kept;
        r.error = reason;
        return r;
    };
    switch (commit.kind) {
    case CommitResult::Kind::NotSent:
        rollbackQuietly(c);
        r.outcome = HandOffOutcome::NotSent;
        r.error = commit.error;
        // Nothing reached the hub: a hand-off leaves nothing behind; a kept entry waits on.
        if (mode == Mode::HandOff)
            journal.remove(e);
        else
            noteReason(journal, e, commit.error);
        return r;
    case CommitResult::Kind::MaybeSent:
        return keep(commit.error);
    case CommitResult::Kind::Answered:
        break;
    }
    if (commit.status != 204) {
        // Any other answer: a refusal says the order is still on the feed, but a hub that acted and
        // answered otherwise would lose it, so the entry stays and its next commit settles it.
        keep(QStringLiteral("O ZORU RESPONDEU %1 AO COMMIT, E NÃO 204.").arg(commit.status));
        if (commit.status < 200 || commit.status >= 300)
            r.outcome = HandOffOutcome::HubRefused;
        return r;
    }

    try {
        step("commit");
        c.commit();
    } catch (const ZoruError& err) {
        return keep(err.text());
    }
    try {
        journal.remove(e);
    } catch (const ZoruError&) {
        // Its rows carry its mark: the next resolution finds them and drops the entry.
    }
    r.outcome = HandOffOutcome::Sent;
    return r;
}

} // namespace

HandOffResult handOffToPos(PosWriter& writer, Journal& journal, JournalEntry& entry,
                           const HubCommit& hubCommit, Mode mode)
{
    bool tryAgain = false;
    HandOffResult r = attempt(writer, journal, entry, hubCommit, mode, tryAgain);
    if (r.outcome == HandOffOutcome::OtherWorkstation && tryAgain) {
        tryAgain = false;
        r = attempt(writer, journal, entry, hubCommit, mode, tryAgain);
    }
    if (r.outcome == HandOffOutcome::OtherWorkstation && mode == Mode::Resolution)
        noteReason(journal, entry, r.error);
    return r;
}

ResolutionResult resolvePending(PosWriter& writer, Journal& journal, const HubCommit& hubCommit)
{
    ResolutionResult out;
    Journal::Contents contents = journal.load();
    out.setAside = contents.setAside;
    for (JournalEntry& e : contents.entries) {
        QString reason;
        try {
            const HandOffResult r = handOffToPos(writer, journal, e, hubCommit, Mode::Resolution);
            switch (r.outcome) {
            case HandOffOutcome::Sent:
                ++out.written;
                continue;
            case HandOffOutcome::AlreadyWritten:
            case HandOffOutcome::Duplicate:
                ++out.dropped;
                continue;
            default:
                reason = r.error;
            }
        } catch (const ZoruError& err) {
            reason = err.text();
            noteReason(journal, e, reason);
        }
        out.failures << QStringLiteral("Nº %1: %2").arg(e.orderId(), reason);
    }
    out.left = journal.count();
    return out;
}

} // namespace pos
