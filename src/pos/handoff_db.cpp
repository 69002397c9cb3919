#include "common/errors.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "pos/handoff.h"
#include "pos/journal.h"

#include <QSet>
#include <firebird/Interface.h>
#include <mutex>

namespace pos {

namespace {

// The order row takes its CODIGO from the generator within its own statement and hands it back,
// so the items carry that very value whatever other workstations draw meanwhile.
const char* const kInsertPedido =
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

const char* const kJaEnviado = "SELECT CODIGO FROM PEDIDOSWEB WHERE ORDER_ID = :ORDERID AND CANCELADO <> 'Y'";

const char* const kExisteEnvios =
    "SELECT COUNT(*) AS N FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ZORU_PDV_ENVIOS'";
// The lock: a new row, or an update of the order's row, held until the transaction ends.
const char* const kTravar = "UPDATE OR INSERT INTO ZORU_PDV_ENVIOS (ORDER_ID, MOMENTO) VALUES (:ORDERID, "
                            "CURRENT_TIMESTAMP) MATCHING (ORDER_ID)";
const char* const kMarca = "SELECT MARCA FROM ZORU_PDV_ENVIOS WHERE ORDER_ID = :ORDERID";
const char* const kMarcar =
    "UPDATE ZORU_PDV_ENVIOS SET MARCA = :MARCA, PEDIDOWEB = :PEDIDOWEB, MOMENTO = CURRENT_TIMESTAMP "
    "WHERE ORDER_ID = :ORDERID";

void rollbackQuieto(FbConnection& c)
{
    try {
        c.rollback();
    } catch (...) {
        // A connection that has gone has nothing left to undo.
    }
}

QString textoConflito()
{
    return QStringLiteral("O PEDIDO ESTÁ SENDO ENVIADO PARA O PDV POR OUTRA ESTAÇÃO NESTE MOMENTO.");
}

// Keeps the reason with the entry; a journal that cannot be written now keeps the older reason.
void anotar(Journal& journal, JournalEntry& e, const QString& motivo)
{
    e.lastError = motivo;
    try {
        journal.put(e);
    } catch (const ZoruError&) {
    }
}

} // namespace

struct GravadorPdv::Comandos {
    explicit Comandos(FbConnection& c) : jaEnviado(c), pedido(c), item(c), travar(c), marca(c), marcar(c) {}
    FbStatement jaEnviado;
    FbStatement pedido;
    FbStatement item;
    FbStatement travar;
    FbStatement marca;
    FbStatement marcar;
};

const char* const kTabelaEnvios = "CREATE TABLE ZORU_PDV_ENVIOS (\n"
                                  "  ORDER_ID   VARCHAR(100) NOT NULL,\n"
                                  "  MARCA      VARCHAR(40),\n"
                                  "  PEDIDOWEB  INTEGER,\n"
                                  "  MOMENTO    TIMESTAMP,\n"
                                  "  CONSTRAINT PK_ZORU_PDV_ENVIOS PRIMARY KEY (ORDER_ID)\n"
                                  ")";

bool conflitoDeTrava(const ZoruError& e)
{
    const auto* db = dynamic_cast<const DbError*>(&e);
    return db && (db->has(isc_lock_conflict) || db->has(isc_update_conflict) || db->has(isc_lock_timeout) ||
                  db->has(isc_deadlock) || db->has(isc_unique_key_violation) || db->has(isc_no_dup));
}

namespace {
// Databases where the table is known to exist, so a fresh connection per hand-off does not ask again.
std::mutex g_prontosMutex;
QSet<QString> g_prontos;

bool enviosProntos(const QString& banco)
{
    std::lock_guard lock(g_prontosMutex);
    return g_prontos.contains(banco);
}

void marcarProntos(const QString& banco)
{
    std::lock_guard lock(g_prontosMutex);
    g_prontos.insert(banco);
}
} // namespace

void GravadorPdv::prepararEnvios()
{
    const QString banco = m_conexao.param(QStringLiteral("Server")) + QLatin1Char(':') +
                          m_conexao.param(QStringLiteral("DataBase"));
    if (m_enviosPronto || enviosProntos(banco))
        return;
    auto existe = [this] {
        FbStatement s(m_conexao);
        s.prepare(QLatin1String(kExisteEnvios));
        s.execute();
        return s.asInt(QStringLiteral("N")) > 0;
    };
    if (!existe()) {
        try {
            FbStatement ddl(m_conexao);
            ddl.prepare(QLatin1String(kTabelaEnvios));
            ddl.execute();
        } catch (const DbError&) {
            // Another workstation may have created it a moment ago.
            if (!existe())
                throw;
        }
    }
    m_enviosPronto = true;
    marcarProntos(banco);
}

// The statement, prepared at its first use on this connection.
static FbStatement& preparado(FbStatement& s, const char* sql)
{
    if (!s.prepared())
        s.prepare(QLatin1String(sql));
    return s;
}

void GravadorPdv::travar(const QString& orderId)
{
    prepararEnvios();
    FbStatement& s = preparado(m_cmd->travar, kTravar);
    s.setText(QStringLiteral("ORDERID"), orderId);
    s.execute();
}

QString GravadorPdv::marcaGravada(const QString& orderId)
{
    prepararEnvios();
    FbStatement& s = preparado(m_cmd->marca, kMarca);
    s.setText(QStringLiteral("ORDERID"), orderId);
    s.execute();
    return s.eof() ? QString() : s.value(QStringLiteral("MARCA")).toString();
}

void GravadorPdv::marcar(const QString& orderId, const QString& marca, qint64 codigo)
{
    FbStatement& s = preparado(m_cmd->marcar, kMarcar);
    s.setText(QStringLiteral("MARCA"), marca);
    s.setInt(QStringLiteral("PEDIDOWEB"), codigo);
    s.setText(QStringLiteral("ORDERID"), orderId);
    s.execute();
}

GravadorPdv::GravadorPdv(FbConnection& conexao)
    : m_conexao(conexao), m_cmd(std::make_unique<Comandos>(conexao))
{
}

GravadorPdv::~GravadorPdv() = default;

bool GravadorPdv::jaEnviado(const QString& orderId)
{
    FbStatement& s = preparado(m_cmd->jaEnviado, kJaEnviado);
    s.setText(QStringLiteral("ORDERID"), orderId);
    s.execute();
    return s.rowCount() > 0;
}

qint64 GravadorPdv::gravar(const PedidoPdv& p)
{
    FbStatement& s = preparado(m_cmd->pedido, kInsertPedido);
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
    const qint64 codigo = s.asInt(QStringLiteral("CODIGO"));
    if (aposPedidoParaTestes)
        aposPedidoParaTestes();

    FbStatement& it = preparado(m_cmd->item, kInsertItem);
    for (const ItemPdv& i : p.itens) {
        it.setInt(QStringLiteral("PEDIDOWEB"), codigo);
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
    return codigo;
}

std::function<void(const char*)> passoParaTestes;

namespace {

void passo(const char* nome)
{
    if (passoParaTestes)
        passoParaTestes(nome);
}

// One attempt; `tentarDeNovo` is set when the lock was lost to a workstation that has finished.
ResultadoEntrega tentar(GravadorPdv& gravador, Journal& journal, JournalEntry& e,
                        const CommitNoHub& commitNoHub, Modo modo, bool& tentarDeNovo)
{
    FbConnection& c = gravador.conexao();
    const QString orderId = e.orderId();
    ResultadoEntrega r;
    gravador.prepararEnvios();
    passo("travar");
    c.startTransaction();
    try {
        gravador.travar(orderId);
    } catch (const DbError& err) {
        rollbackQuieto(c);
        if (!conflitoDeTrava(err))
            throw;
        // Conflict after a wait shorter than the time-out: the other one has ended; look again.
        tentarDeNovo = !err.has(isc_lock_timeout);
        r.desfecho = Desfecho::OutraEstacao;
        r.erro = textoConflito();
        return r;
    }

    try {
        if (modo == Modo::Resolucao && gravador.marcaGravada(orderId) == e.token) {
            rollbackQuieto(c);
            journal.remove(e);
            r.desfecho = Desfecho::JaGravado;
            return r;
        }
        passo("consultar");
        if (gravador.jaEnviado(orderId)) {
            rollbackQuieto(c);
            r.desfecho = Desfecho::Duplicado;
            if (modo == Modo::Resolucao) {
                // In the point of sale once already (another hand-off wrote it): never a second time.
                journal.remove(e);
                return r;
            }
            // Sent before: it still leaves the feed, and nothing is written.
            const ResultadoCommit commit = commitNoHub(e);
            r.status = commit.status;
            if (commit.tipo != ResultadoCommit::Tipo::Respondeu)
                throw HubError(commit.erro);
            if (commit.status != 204)
                r.desfecho = Desfecho::HubRecusou;
            return r;
        }
        passo("gravar");
        r.codigo = gravador.gravar(e.pedido);
        gravador.marcar(orderId, e.token, r.codigo);
        // Durable before the hub is asked: from here on, whatever happens, the entry is there.
        passo("diario");
        if (modo == Modo::Entrega)
            journal.put(e);
    } catch (...) {
        rollbackQuieto(c);
        throw;
    }

    // An entry kept by an older version of the program names no feed entry: the hub had taken (or
    // may have taken) that order already, and it is written without a new commit.
    ResultadoCommit commit;
    if (e.zoruId.isEmpty() && modo == Modo::Resolucao)
        commit.status = 204;
    else {
        passo("hub");
        commit = commitNoHub(e);
    }
    r.status = commit.status;

    auto guardar = [&](const QString& motivo) {
        rollbackQuieto(c);
        anotar(journal, e, motivo);
        r.desfecho = Desfecho::Guardado;
        r.erro = motivo;
        return r;
    };
    switch (commit.tipo) {
    case ResultadoCommit::Tipo::NaoEnviado:
        rollbackQuieto(c);
        r.desfecho = Desfecho::NaoEnviado;
        r.erro = commit.erro;
        // Nothing reached the hub: a hand-off leaves nothing behind; a kept entry waits on.
        if (modo == Modo::Entrega)
            journal.remove(e);
        else
            anotar(journal, e, commit.erro);
        return r;
    case ResultadoCommit::Tipo::TalvezEnviado:
        return guardar(commit.erro);
    case ResultadoCommit::Tipo::Respondeu:
        break;
    }
    if (commit.status != 204) {
        // Any other answer: a refusal says the order is still on the feed, but a hub that acted and
        // answered otherwise would lose it, so the entry stays and its next commit settles it.
        guardar(QStringLiteral("O ZORU RESPONDEU %1 AO COMMIT, E NÃO 204.").arg(commit.status));
        if (commit.status < 200 || commit.status >= 300)
            r.desfecho = Desfecho::HubRecusou;
        return r;
    }

    try {
        passo("commit");
        c.commit();
    } catch (const ZoruError& err) {
        return guardar(err.text());
    }
    try {
        journal.remove(e);
    } catch (const ZoruError&) {
        // Its rows carry its mark: the next resolution finds them and drops the entry.
    }
    r.desfecho = Desfecho::Enviado;
    return r;
}

} // namespace

ResultadoEntrega entregarAoPdv(GravadorPdv& gravador, Journal& journal, JournalEntry& entrada,
                               const CommitNoHub& commitNoHub, Modo modo)
{
    bool tentarDeNovo = false;
    ResultadoEntrega r = tentar(gravador, journal, entrada, commitNoHub, modo, tentarDeNovo);
    if (r.desfecho == Desfecho::OutraEstacao && tentarDeNovo) {
        tentarDeNovo = false;
        r = tentar(gravador, journal, entrada, commitNoHub, modo, tentarDeNovo);
    }
    if (r.desfecho == Desfecho::OutraEstacao && modo == Modo::Resolucao)
        anotar(journal, entrada, r.erro);
    return r;
}

ResultadoResolucao resolverPendentes(GravadorPdv& gravador, Journal& journal, const CommitNoHub& commitNoHub)
{
    ResultadoResolucao out;
    Journal::Contents contents = journal.load();
    out.separados = contents.setAside;
    for (JournalEntry& e : contents.entries) {
        QString motivo;
        try {
            const ResultadoEntrega r = entregarAoPdv(gravador, journal, e, commitNoHub, Modo::Resolucao);
            switch (r.desfecho) {
            case Desfecho::Enviado:
                ++out.gravados;
                continue;
            case Desfecho::JaGravado:
            case Desfecho::Duplicado:
                ++out.descartados;
                continue;
            default:
                motivo = r.erro;
            }
        } catch (const ZoruError& err) {
            motivo = err.text();
            anotar(journal, e, motivo);
        }
        out.falhas << QStringLiteral("Nº %1: %2").arg(e.orderId(), motivo);
    }
    out.pendentes = journal.count();
    return out;
}

} // namespace pos
