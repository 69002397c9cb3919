/*
 * Runs the hand-off of a selected order to the point of sale against a simulated hub and a real
 * Firebird database. Each test builds an order, selects it in the main window, calls handOff(),
 * and then compares the messages shown, the state of the window, the hub's feed and the rows
 * written. The window, the hub and the message list live in the fixture and outlast a single pass
 * of a loop, so the cases reset what the one before has changed. Message texts are compared whole,
 * line breaks included.
 */
#include "app/unt_PRINCIPAL.h"
#include "common/text.h"
#include "data/fb_connection.h"
#include "handoff_fixture.h"
#include "support/firebird_env.h"
#include "support/main_window.h"
#include "widgets/controls.h"

#include <QComboBox>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

namespace {

// A hand-off that wrote the order shows the first text, one stopped by an earlier row the second.
// Both end with the order off the feed, so the text is what tells the counter which of the two
// happened.
const QString kEnviado = QStringLiteral("O PEDIDO FOI ENVIADO PARA O PDV\r\n FATURE O PEDIDO NO DIZIVEZO!!!");
const QString kDuplicado =
    QStringLiteral("O PEDIDO JÁ FOI ENVIADO PARA \r\nO PDV ANTERIORMENTE.\r\nIMPRIMA O CUPOM NO DIZIVEZO");

} // namespace

class HandoffTest : public HandoffFixture {};

// Every column of both tables, on a Latin-1 database and on an old one whose texts have no
// character set; the two runs also cover the two status values and the two kinds of house number.
TEST_F(HandoffTest, WritesEveryColumnOfBothTables)
{
    // Each case gives the incoming status and house number, then the values expected in the row. "
    // 12A" is stored unchanged, leading space included, while "S/N" is stored as "0";
    // IN_PREPARATION becomes PAYMENT_APPROVED.
    const struct {
        const char* name;
        QString db;
        const char* status;
        const char* posStatus;
        const char* numero;
        QVariant numeroGravado;
    } cases[] = {
        {"ISO8859_1", fbtest::database(), "CREATED", "CREATED", " 12A", QStringLiteral(" 12A")},
        {"NONE", fbtest::databaseNone(), "IN_PREPARATION", "PAYMENT_APPROVED", "S/N", QStringLiteral("0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pointAt(c.db);
        postest::Order o = postest::pedidoPadrao(postest::uniqueOrderId());
        o.status = QString::fromUtf8(c.status);
        o.numero = QString::fromUtf8(c.numero);
        select(o);
        // Messages pile up across the cases, and the check below compares the entire list, so it
        // has to start empty.
        closer->attentionMessages.clear();
        // The row's creation time must fall between these two readings; the extra second on each
        // side leaves room for a stored time of coarser precision.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        ASSERT_EQ(handOff(), QString());
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);

        EXPECT_EQ(closer->attentionMessages, QStringList{kEnviado});
        EXPECT_TRUE(buttonEnabled());
        EXPECT_FALSE(onFeed(8812));
        // After a successful hand-off the window is back to its starting state: no items, a blank
        // total and the first filter. Nothing is left on screen that could be sent again.
        EXPECT_EQ(mainWindow().cl_Itens()->itemCount(), 0);
        EXPECT_EQ(mainWindow().lb_TOTAL()->text(), QString());
        EXPECT_EQ(mainWindow().cb_Filtro()->currentIndex(), 0);

        const auto orders = orderRows(o.orderId);
        ASSERT_EQ(orders.size(), 1);
        const QVariantMap& r = orders[0];
        EXPECT_EQ(r["ID"], QStringLiteral("ZR-1001"));
        EXPECT_EQ(r["ORDER_ID"], o.orderId);
        EXPECT_EQ(r["CLIENTE"], QStringLiteral("Maria da Conceição"));
        EXPECT_EQ(r["NOME"], QStringLiteral("Maria da Conceição"));
        EXPECT_EQ(r["EMAIL"], QStringLiteral("maria@example.com"));
        EXPECT_EQ(r["CPF"], QStringLiteral("123.456"));
        EXPECT_EQ(r["ENDERECO"], QStringLiteral("Rua das Flores"));
        EXPECT_EQ(r["NUMERO"], c.numeroGravado);
        EXPECT_EQ(r["BAIRRO"], QStringLiteral("Centro"));
        EXPECT_EQ(r["CIDADE"], QStringLiteral("São Paulo"));
        EXPECT_EQ(r["CEP"], QStringLiteral("01001-000"));
        EXPECT_EQ(r["ESTADO"], QStringLiteral("SP"));
        EXPECT_EQ(r["STATUS"], QString::fromUtf8(c.posStatus));
        EXPECT_EQ(r["DATA"].toDate(), QDate(2024, 3, 5));
        EXPECT_EQ(r["HORA"].toTime(), QTime(14, 30, 0));
        EXPECT_DOUBLE_EQ(r["VALORTOTAL"].toDouble(), 1234.56);
        // This stored time also builds the text expected in OBS, so the row's time and its note
        // must come from the same reading of the clock; two readings could fall in different
        // seconds.
        const QDateTime criado = r["CIRADO_EM"].toDateTime();
        EXPECT_TRUE(criado >= before && criado <= after) << qPrintable(criado.toString(Qt::ISODate));
        EXPECT_DOUBLE_EQ(r["DESCONTO"].toDouble(), 10);
        EXPECT_EQ(r["WEBAPP"].toLongLong(), 1);
        EXPECT_EQ(r["OBS"], QStringLiteral("PEDIDO FATURADO (DATA HORA DO DISPOSITIVO) EM: ") +
                                criado.date().toString(QStringLiteral("dd/MM/yyyy")) +
                                QStringLiteral(" AS: ") + criado.time().toString(QStringLiteral("HH:mm:ss")));
        EXPECT_EQ(r["JSON"], QStringLiteral("{\"code\":\"ZR-1001\",\"note\":\"ok ?\"}"));
        EXPECT_EQ(r["CANCELADO"], QStringLiteral("N"));
        EXPECT_DOUBLE_EQ(r["ACRESSIMO"].toDouble(), 0);
        EXPECT_DOUBLE_EQ(r["TROCO"].toDouble(), 65.44);
        EXPECT_DOUBLE_EQ(r["TAXAENTREGA"].toDouble(), 7.5);
        // A character Latin-1 cannot hold is replaced, never an error.
        EXPECT_EQ(r["COMPLEMENTO"], QStringLiteral("Apto 3 ?"));
        EXPECT_EQ(r["MARKETPLACE"], QStringLiteral("Loja Web"));
        // One byte per Latin-1 character, whatever the column's character set.
        EXPECT_EQ(storedBytes(o.orderId, QStringLiteral("CLIENTE")), QByteArray("Maria da Concei\xe7\xe3o"));
        EXPECT_EQ(storedBytes(o.orderId, QStringLiteral("CIDADE")), QByteArray("S\xe3o Paulo"));

        // Items are looked up by the order row's CODIGO, which each item holds in PEDIDOWEB.
        const auto itens = itemRows(r["CODIGO"].toLongLong());
        ASSERT_EQ(itens.size(), 2);
        // A line's total is its subtotal less the discount, plus delivery and surcharge: 12.5 x 2
        // = 25, and 25 - 0 + 2.5 + 0 = 27.5; for the second, 1234.56 - 10 + 5 + 1 = 1230.56. The
        // item code is the order id followed by the suffix.
        const struct {
            const char* codApi;
            const char* sku;
            const char* ean;
            const char* descricao;
            double valor, qtd, subtotal, desconto, entrega, acressimo, total;
            const char* imagem;
        } expected[] = {
            {"-A", "SKU-A", "7891000000011", "Dipirona 500mg", 12.5, 2, 25, 0, 2.5, 0, 27.5,
             "http://img.example/it.s-a.png"},
            {"-C", "SKU-C", "7891000000035", "Aparelho de Pressão", 1234.56, 1, 1234.56, 10, 5, 1, 1230.56,
             "http://img.example/c.png"},
        };
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const QVariantMap& it = itens[i];
            const auto& e = expected[i];
            EXPECT_EQ(it["PEDIDOWEB"].toLongLong(), r["CODIGO"].toLongLong());
            EXPECT_EQ(it["WEBAPP"].toLongLong(), 1);
            EXPECT_EQ(it["COD_API"], o.orderId + QString::fromUtf8(e.codApi));
            EXPECT_EQ(it["SKU"], QString::fromUtf8(e.sku));
            EXPECT_EQ(it["EAN"], QString::fromUtf8(e.ean));
            EXPECT_EQ(it["DESCRICAO"], QString::fromUtf8(e.descricao));
            EXPECT_DOUBLE_EQ(it["VALORUNITARIO"].toDouble(), e.valor);
            EXPECT_DOUBLE_EQ(it["QUANTIDADE"].toDouble(), e.qtd);
            EXPECT_DOUBLE_EQ(it["SUBTOTAL"].toDouble(), e.subtotal);
            EXPECT_DOUBLE_EQ(it["DESCONTO"].toDouble(), e.desconto);
            EXPECT_DOUBLE_EQ(it["TAXAENTREGA"].toDouble(), e.entrega);
            EXPECT_DOUBLE_EQ(it["ACRESSIMO"].toDouble(), e.acressimo);
            EXPECT_DOUBLE_EQ(it["TOTALITEM"].toDouble(), e.total);
            EXPECT_EQ(it["IMAGEM"], QString::fromUtf8(e.imagem));
            EXPECT_EQ(it["CANCELADO"], QStringLiteral("N"));
            // An invalid variant stands for NULL: these three columns are left unset, not filled
            // with an empty text.
            EXPECT_FALSE(it["RESPONSAVEL"].isValid());
            EXPECT_FALSE(it["SKU_EXTERNO"].isValid());
            EXPECT_FALSE(it["EAN_EXTERNO"].isValid());
        }
        // The next order starts on a fresh feed.
        hub = std::make_unique<TestHub>();
    }
}

// An empty street is left NULL; an order whose items all have QTD 0 gets its row and no items.
TEST_F(HandoffTest, EmptyStreetAndNoItemWritten)
{
    postest::Order o = postest::pedidoPadrao(postest::uniqueOrderId());
    o.endereco.clear();
    // Quantities arrive as text, so zero is set as the string "0".
    for (auto& i : o.itens)
        i.qtd = QStringLiteral("0");
    select(o);
    ASSERT_EQ(handOff(), QString());
    const auto orders = orderRows(o.orderId);
    ASSERT_EQ(orders.size(), 1);
    EXPECT_FALSE(orders[0]["ENDERECO"].isValid());
    EXPECT_TRUE(itemRows(orders[0]["CODIGO"].toLongLong()).isEmpty());
}

// An earlier row of the same order blocks unless it was cancelled ('Y'); a NULL does not count.
// A blocked order still leaves the feed and nothing is written.
TEST_F(HandoffTest, DuplicateRule)
{
    // "X" shows that it is not only "N" that blocks: a value other than "Y" does too. NULL lets
    // the order through, just as a comparison with NULL is not true in SQL.
    const struct {
        const char* name;
        QVariant cancelado;
        bool blocks;
    } cases[] = {{"N", QStringLiteral("N"), true},
                 {"X", QStringLiteral("X"), true},
                 {"Y", QStringLiteral("Y"), false},
                 {"NULL", QVariant(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outcomes take the order off the feed, so each case needs a new hub.
        hub = std::make_unique<TestHub>();
        const postest::Order o = postest::pedidoPadrao(postest::uniqueOrderId());
        insertEarlier(o.orderId, c.cancelado);
        select(o);
        closer->attentionMessages.clear();
        ASSERT_EQ(handOff(), QString());

        EXPECT_EQ(closer->attentionMessages, QStringList{c.blocks ? kDuplicado : kEnviado});
        EXPECT_FALSE(onFeed(8812));
        EXPECT_TRUE(buttonEnabled());
        EXPECT_EQ(mainWindow().cl_Itens()->itemCount(), 0);
        const auto orders = orderRows(o.orderId);
        // A blocked order leaves just the earlier row; otherwise the new one is added beside it.
        // The earlier row comes first in the result, still with its own customer and without
        // items, so the hand-off neither reused nor changed it.
        ASSERT_EQ(orders.size(), c.blocks ? 1 : 2);
        EXPECT_EQ(orders[0]["CLIENTE"], QStringLiteral("anterior"));
        EXPECT_TRUE(itemRows(orders[0]["CODIGO"].toLongLong()).isEmpty());
    }
}

// The checks before anything is touched: no order, a cancelled one, no internet.
TEST_F(HandoffTest, ChecksBeforeTheHub)
{
    // The last flag has a default so that only the case about a changed row has to name it.
    const struct {
        const char* name;
        const char* status;
        bool loaded;
        bool internet;
        QString message;
        bool enabled;
        bool otherOrderLoaded = false; // a refresh put another order on the selected row
    } cases[] = {
        {"no order", "CREATED", false, true,
         QStringLiteral("SELECIONE UM PEDIDO PRIMEIRO\r\n PARA SER FATURADO!!!"), true},
        {"cancelled", "CANCELED", true, true,
         QStringLiteral(
             "Pedido não pode ser \r\nenviado para o DizivEZO, \r\npois o status atual é:\r\nCancelado"),
         true},
        {"row now shows another order", "CREATED", true, true,
         QStringLiteral("SELECIONE UM PEDIDO PRIMEIRO\r\n PARA SER FATURADO!!!"), true, true},
        {"no internet", "CREATED", true, false,
         QStringLiteral("É NECESSÁRIO TER UMA\r CONEXÃO COM A INTERNET ATIVA\r E SEM BLOQUEIOS.\rREINICIE O "
                        "APLICATIVO \rQUANDO ESTIVER CONECTADO!!!"),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        postest::Order o = postest::pedidoPadrao(postest::uniqueOrderId());
        o.status = QString::fromUtf8(c.status);
        select(o);
        // The order is selected normally first and the state is disturbed afterwards; the other
        // way round, select() could put back what the case takes away.
        if (!c.loaded)
            mainWindow().cl_Itens()->setItemCount(0);
        // The selected row still belongs to this order while the window holds the details of
        // another. Going on would send one order under the other's id, so the user is asked to
        // select again.
        if (c.otherOrderLoaded)
            mainWindow().loadedOrderId() = QStringLiteral("outro");
        rec.connected = c.internet;
        closer->attentionMessages.clear();
        // Emptied after select(), so that requests made while selecting are not counted against
        // the hand-off.
        hub->sim().clearLog();
        ASSERT_EQ(handOff(), QString());
        EXPECT_EQ(closer->attentionMessages, QStringList{c.message});
        // Only the missing connection leaves the button disabled, in line with its message, which
        // asks for a restart. The other refusals can be put right in the window, so the button
        // stays usable.
        EXPECT_EQ(buttonEnabled(), c.enabled);
        EXPECT_EQ(puts(), 0);
        EXPECT_TRUE(orderRows(o.orderId).isEmpty());
        // The window is shared, and the case without internet leaves the button off; without this
        // the next use of the window would start with it disabled.
        mainWindow().SpBTN_Faturar()->setEnabled(true);
    }
}

// The JSON column holds what the detail table holds, byte for byte in Latin-1, so a document
// with characters beyond Latin-1 (kept as \u escapes) reads back as the hub's document.
TEST_F(HandoffTest, TheJsonColumnReadsBackAsTheHubsDocument)
{
    const QJsonObject document{
        {QStringLiteral("id"), 5531},
        {QStringLiteral("customer"),
         QJsonObject{{QStringLiteral("name"), QStringLiteral("Zé \U0001F600 \u2605")}}}};
    postest::Order o = postest::pedidoPadrao(postest::uniqueOrderId());
    o.json = jsonLatin1(QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact)));
    select(o);
    ASSERT_EQ(handOff(), QString());
    const auto orders = orderRows(o.orderId);
    ASSERT_EQ(orders.size(), 1);
    // Parsed documents are compared rather than texts, because the escapes make the stored text
    // differ from the hub's while the content stays equal.
    EXPECT_EQ(QJsonDocument::fromJson(orders[0]["JSON"].toString().toUtf8()), QJsonDocument(document));
}
