#include "common/errors.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "pos/handoff.h"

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

void rollbackQuieto(FbConnection& c)
{
    try {
        c.rollback();
    } catch (...) {
        // A connection that has gone has nothing left to undo.
    }
}

} // namespace

struct GravadorPdv::Comandos {
    explicit Comandos(FbConnection& c) : jaEnviado(c), pedido(c), item(c) {}
    FbStatement jaEnviado;
    FbStatement pedido;
    FbStatement item;
};

GravadorPdv::GravadorPdv(FbConnection& conexao)
    : m_conexao(conexao), m_cmd(std::make_unique<Comandos>(conexao))
{
}

GravadorPdv::~GravadorPdv() = default;

bool GravadorPdv::jaEnviado(const QString& orderId)
{
    FbStatement& s = m_cmd->jaEnviado;
    if (!s.prepared())
        s.prepare(QLatin1String(kJaEnviado));
    s.setText(QStringLiteral("ORDERID"), orderId);
    s.execute();
    return s.rowCount() > 0;
}

qint64 GravadorPdv::gravar(const PedidoPdv& p)
{
    FbStatement& s = m_cmd->pedido;
    if (!s.prepared())
        s.prepare(QLatin1String(kInsertPedido));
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

    FbStatement& it = m_cmd->item;
    if (!it.prepared())
        it.prepare(QLatin1String(kInsertItem));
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

int gravarPendentes(GravadorPdv& gravador, const QString& path)
{
    FbConnection& c = gravador.conexao();
    int gravados = 0;
    for (const PedidoPdv& p : lerRecuperacao(path)) {
        if (!gravador.jaEnviado(p.orderId)) {
            c.startTransaction();
            try {
                gravador.gravar(p);
                c.commit();
            } catch (...) {
                rollbackQuieto(c);
                throw;
            }
            ++gravados;
        }
        removerRecuperacao(path, p.orderId);
    }
    return gravados;
}

ResultadoEntrega entregarAoPdv(GravadorPdv& gravador, const PedidoPdv& pedido,
                               const std::function<int()>& commitNoHub, const QString& recuperacao)
{
    FbConnection& c = gravador.conexao();
    gravarPendentes(gravador, recuperacao);

    ResultadoEntrega r;
    if (gravador.jaEnviado(pedido.orderId)) {
        // Sent before: it still leaves the feed, and nothing is written.
        r.status = commitNoHub();
        r.desfecho = r.status == 204 ? Desfecho::Duplicado : Desfecho::HubRecusou;
        return r;
    }

    // The rows are written before the hub is asked, and kept only once it has taken the order
    // off its feed: a failing statement leaves the order on the feed and nothing written.
    c.startTransaction();
    try {
        r.codigo = gravador.gravar(pedido);
    } catch (...) {
        rollbackQuieto(c);
        throw;
    }

    try {
        r.status = commitNoHub();
    } catch (const ZoruError& e) {
        // No answer: the hub may or may not have taken it off the feed. The rows are kept aside
        // and written at the next hand-off unless the order is in the database by then.
        rollbackQuieto(c);
        try {
            guardarRecuperacao(recuperacao, pedido);
        } catch (const ZoruError& g) {
            throw HubError(e.text() + QStringLiteral("\r") + g.text());
        }
        throw;
    } catch (...) {
        rollbackQuieto(c);
        guardarRecuperacao(recuperacao, pedido);
        throw;
    }

    if (r.status != 204) {
        rollbackQuieto(c);
        r.desfecho = Desfecho::HubRecusou;
        return r;
    }

    try {
        c.commit();
    } catch (const ZoruError& e) {
        rollbackQuieto(c);
        r.erro = e.text();
        guardarRecuperacao(recuperacao, pedido);
        r.desfecho = Desfecho::GuardadoFalhou;
        return r;
    }
    r.desfecho = Desfecho::Enviado;
    return r;
}

} // namespace pos
