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
class ZoruError;

// The hand-off of an order to the point of sale: the values of its rows in PEDIDOSWEB and
// PEDIDOSWEBITENS, the statements that write them, and the road of one hand-off through the
// journal (pos/journal.h), the hub commit and the database commit.
namespace pos {

struct JournalEntry;
class Journal;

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

    // The program's own table of hand-offs (created on first use): one row per order id, locked by
    // the transaction that hands the order off, so two workstations never write one order at once,
    // and marked with the hand-off that wrote it.
    void prepararEnvios();
    // Takes the order's row lock in the open transaction; waits at most the connection's lock
    // time-out. Throws DbError (a lock conflict when another workstation holds or just used it).
    void travar(const QString& orderId);
    // The mark of the hand-off whose rows are committed for that order (empty when none).
    QString marcaGravada(const QString& orderId);
    // Marks the order as written by that hand-off, in the open transaction.
    void marcar(const QString& orderId, const QString& marca, qint64 codigo);

    // Tests: runs between the order row and its items (where another workstation may write).
    std::function<void()> aposPedidoParaTestes;

private:
    struct Comandos;
    FbConnection& m_conexao;
    std::unique_ptr<Comandos> m_cmd;
    bool m_enviosPronto = false;
};

// The program's own table in the suite's database, exactly as db/zoru_pdv_envios.sql holds it.
extern const char* const kTabelaEnvios;

// True when the error says another transaction holds or has just changed the same row.
bool conflitoDeTrava(const ZoruError& e);

// What became of one commit on the hub.
struct ResultadoCommit {
    enum class Tipo {
        Respondeu,    // an answer with a status below 500
        NaoEnviado,   // failed before anything reached the hub
        TalvezEnviado // no answer after sending, a status of 500 or above, the wait cut short
    };
    Tipo tipo = Tipo::Respondeu;
    int status = 0;
    QString erro;
};
using CommitNoHub = std::function<ResultadoCommit(const JournalEntry&)>;

// The commit through the program's hub client (putCommitFeed), production or staging.
CommitNoHub commitNoHub(bool producao);

enum class Desfecho {
    Enviado,      // written and committed, off the feed
    Duplicado,    // already in the database; nothing written
    JaGravado,    // (resolution) this very hand-off's rows were committed earlier
    HubRecusou,   // the hub answered other than 2xx (`status`); nothing written, kept in the journal
    NaoEnviado,   // the commit failed before reaching the hub (`erro`); nothing written
    OutraEstacao, // another workstation holds the order's lock; nothing done
    Guardado, // the hub may have taken it (or took it) but the rows are not committed: kept in the journal
              // (`erro`)
};

struct ResultadoEntrega {
    Desfecho desfecho = Desfecho::Enviado;
    qint64 codigo = 0; // CODIGO of the order row (Enviado)
    int status = 0;    // the hub's answer, when one came
    QString erro;      // why (NaoEnviado, Guardado)
};

enum class Modo {
    Entrega,  // the operator's hand-off: the entry is written to the journal before the hub is asked
    Resolucao // an entry already in the journal
};

// One hand-off on an open connection, in one transaction: the order's lock, the duplicate check,
// the rows, the journal entry made durable, the hub commit, and the database commit only after a
// 204. The entry leaves the journal once the rows are committed or the hub certainly did not act.
// Throws DbError for a statement that fails before the hub is asked (nothing written, the entry
// untouched), ConversionError when the journal cannot be written (the hub not asked).
ResultadoEntrega entregarAoPdv(GravadorPdv& gravador, Journal& journal, JournalEntry& entrada,
                               const CommitNoHub& commitNoHub, Modo modo = Modo::Entrega);

// Tests: called at each step of a hand-off: "travar", "consultar", "gravar", "diario", "hub" (before
// the commit on the hub), "commit" (after the hub's 204, before the database commit).
extern std::function<void(const char*)> passoParaTestes;

// Resolves every entry of the journal, oldest first; each failure leaves its entry (with the
// reason) for the next try and the others go on.
struct ResultadoResolucao {
    int gravados = 0;      // written now
    int descartados = 0;   // found already written
    QStringList falhas;    // "Nº <order id>: <reason>" of the entries left
    QStringList separados; // damaged files set aside
    int pendentes = 0;     // entries left
};
ResultadoResolucao resolverPendentes(GravadorPdv& gravador, Journal& journal, const CommitNoHub& commitNoHub);

} // namespace pos
