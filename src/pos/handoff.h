#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QLocale>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class FbConnection;
class MemTable;

// The hand-off of an order to the point of sale: the values of its rows in PEDIDOSWEB and
// PEDIDOSWEBITENS, the statements that write them, and the recovery file that keeps an order
// whose rows could not be committed after the hub had taken it off its feed.
namespace pos {

// One row of PEDIDOSWEBITENS, values ready to bind.
struct ItemPdv {
    QString codApi, sku, ean, descricao, imagem;
    double valorUnitario = 0, quantidade = 0, subtotal = 0, desconto = 0, taxaEntrega = 0, acressimo = 0,
           totalItem = 0;
};

// One row of PEDIDOSWEB with its items, values ready to bind. NUMERO is either the integer 0 or a
// text; ENDERECO is NULL when empty.
struct PedidoPdv {
    QString id, orderId, cliente, email, cpf, endereco, bairro, cidade, cep, estado, status, data, hora,
        ciradoEm, obs, json, complemento, marketplace;
    QVariant numero;
    double valorTotal = 0, desconto = 0, acressimo = 0, troco = 0, taxaEntrega = 0;
    std::vector<ItemPdv> itens;

    QJsonObject toJson() const;
    static PedidoPdv fromJson(const QJsonObject& o);
};

// An amount as shown ("R$ 1.234,56", "12,5"): every "R$" in any letter case removed, blanks
// trimmed, group separators ignored. Throws ConversionError for a text that is no amount.
double valorLido(const QString& text, const QLocale& locale = QLocale());

// "CREATED" for the status text "Criado", "PAYMENT_APPROVED" for any other.
QString statusPdv(const QString& statusTexto);

// The order's values from the detail table's one row and the item table (items with QTD below
// 1 left out), the list row's order id and status text, and the moment of the hand-off. Throws
// ConversionError for a date, time or amount that cannot be read.
PedidoPdv montarPedidoPdv(MemTable& detalhes, MemTable& itens, const QString& orderId,
                          const QString& statusTexto, const QDateTime& agora,
                          const QLocale& locale = QLocale());

// Writes orders through one connection; the statements are prepared at first use and kept.
class GravadorPdv {
public:
    explicit GravadorPdv(FbConnection& conexao);
    ~GravadorPdv();
    GravadorPdv(const GravadorPdv&) = delete;
    GravadorPdv& operator=(const GravadorPdv&) = delete;

    FbConnection& conexao() { return m_conexao; }
    // True when PEDIDOSWEB holds a row of that order whose CANCELADO is not 'Y' (NULL counts as
    // not sent). Throws DbError.
    bool jaEnviado(const QString& orderId);
    // Writes the order row and its item rows in the connection's open transaction; returns the
    // CODIGO the order row received. Throws DbError.
    qint64 gravar(const PedidoPdv& pedido);

    // Tests: runs between the order row and its items (where another workstation may write).
    std::function<void()> aposPedidoParaTestes;

private:
    struct Comandos;
    FbConnection& m_conexao;
    std::unique_ptr<Comandos> m_cmd;
};

// The file that keeps orders whose rows could not be committed: beside the settings file.
QString arquivoRecuperacao();
std::vector<PedidoPdv> lerRecuperacao(const QString& path);
// Adds the order to the file (replacing a copy of the same order id); throws ConversionError
// when the file cannot be written.
void guardarRecuperacao(const QString& path, const PedidoPdv& pedido);
// Removes the order from the file (the file goes when it is left empty).
void removerRecuperacao(const QString& path, const QString& orderId);

// Writes each kept order that is not in the database yet (each in its own transaction) and
// removes from the file every order written or found. Returns how many were written. Throws on
// the first that fails, which stays in the file.
int gravarPendentes(GravadorPdv& gravador, const QString& path);

enum class Desfecho {
    Enviado,        // written and committed, off the feed
    Duplicado,      // already in the database; committed off the feed, nothing written
    HubRecusou,     // the hub answered other than 204; nothing written, still on the feed
    GuardadoFalhou, // the hub took it off the feed but the database commit failed: kept in the file
};

struct ResultadoEntrega {
    Desfecho desfecho = Desfecho::Enviado;
    qint64 codigo = 0; // CODIGO of the order row (Enviado)
    int status = 0;    // the hub's answer
    QString erro;      // the database's text (GuardadoFalhou)
};

// The hand-off after its checks, on an open connection: first the kept orders, then the
// duplicate check, the rows in one transaction, the hub commit (`commitNoHub` returns the hub's
// status or throws when no answer came) and the database commit only after a 204. No answer:
// rolled back, the order kept in the recovery file, the error rethrown.
ResultadoEntrega entregarAoPdv(GravadorPdv& gravador, const PedidoPdv& pedido,
                               const std::function<int()>& commitNoHub, const QString& recuperacao);

} // namespace pos
