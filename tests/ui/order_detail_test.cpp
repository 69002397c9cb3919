/*
 * Checks how a hub order becomes the records the program stores and the texts it shows, with no
 * window and no hub. JSON goes into a TRootDTO, detailValues() and itemValues() turn that into
 * records, the write functions put them into in-memory tables, and the caption functions read
 * those tables. The tests look at the result at the end of that path, so a wrong text may come
 * from any step of it. Expected amounts are in Brazilian form, such as R$ 1.234,50. The item walk
 * also moves two global pointers, which one test watches.
 */
#include "common/text.h"
#include "hub/RootUnit.h"
#include "ui/order_detail.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace orderdetail;

namespace {

// The order document of a fixture file (the simulator's file format: the order under "order").
QString fixtureOrder(const QString& name)
{
    QFile f(QStringLiteral(ZORU_TEST_DATA "/") + name);
    // Throws instead of returning an empty text, because an empty document is a valid input here
    // and would fail later with misleading values.
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("fixture missing: " + name.toStdString());
    const QJsonObject order = QJsonDocument::fromJson(f.readAll()).object().value("order").toObject();
    return QString::fromUtf8(QJsonDocument(order).toJson(QJsonDocument::Compact));
}

// The detail record of a document, written into a table as the load writes it.
MemTable detailTable(const TRootDTO& doc, const QString& json = QString())
{
    MemTable t;
    // The JSON text feeds the JSON field; tests that don't look at that field leave it out.
    writeDetailTable(t, detailValues(doc, json));
    return t;
}

MemTable itemTable(const TRootDTO& doc)
{
    MemTable t;
    writeItemTable(t, itemValues(doc));
    // Puts the cursor on the first item, where value() reads and from where a test steps on with
    // next().
    t.first();
    return t;
}

} // namespace

TEST(OrderDetail, DetailRecordOfAFullOrder)
{
    const QString json = fixtureOrder("order-full.json");
    TRootDTO doc;
    doc.SetAsJson(json);
    const MemTable t = detailTable(doc, json);

    // The names are compared as a list, so their order is fixed too, not just their presence.
    ASSERT_EQ(t.fieldCount(), 26);
    const QStringList names{"CODIGO",       "DATA",       "HORA",   "CLIENTE",    "DOCUMENTO", "EMAIL",
                            "ENTREGA_TIPO", "ENTREGADOR", "CEP",    "ENDERECO",   "NUMERO",    "BAIRRO",
                            "COMPLEMENTO",  "CIDADE",     "ESTADO", "REFERENCIA", "ENTREGA",   "DESCONTO",
                            "ACRESSIMO",    "SUBTOTAL",   "TROCO",  "TOTAL",      "STATUS",    "VENDEDOR",
                            "APP",          "JSON"};
    EXPECT_EQ(t.fieldNames(), names);
    // Some values are changed on the way in. A time of 14:30 at -03:00 is stored as 17:30, the
    // state is held to two characters, and a character Latin-1 lacks becomes a question mark in
    // the name. Amounts are stored as finished text, currency sign included.
    const struct {
        const char* field;
        QString value;
    } cases[] = {
        {"CODIGO", "LOJ-2024-000007101"}, // whole: it becomes the point of sale's ID
        {"DATA", "05/03/2024"},
        {"HORA", "17:30:00"},       // the hub's -03:00 taken to UTC, never to the local zone
        {"CLIENTE", "Ana ? Souza"}, // what the Latin-1 point of sale will receive
        {"DOCUMENTO", "987.654.321-00"},
        {"EMAIL", "ana.souza@example.com.br"},
        {"ENTREGA_TIPO", "DELIVERY"},
        {"ENTREGADOR", "STORE"},
        {"CEP", "01310-100"},
        {"ENDERECO", "Rua das Flores"},
        {"NUMERO", "123"},
        {"BAIRRO", "Centro"},
        {"COMPLEMENTO", "Casa 2"},
        {"CIDADE", "São Paulo"},
        {"ESTADO", "Sã"},
        {"REFERENCIA", "Em frente à praça"},
        {"ENTREGA", "R$ 12,50"},
        {"DESCONTO", "R$ 0,00"},
        {"ACRESSIMO", "R$ 1.000,00"},
        {"SUBTOTAL", "R$ 1.234,50"},
        {"TROCO", "R$ 0,50"},
        {"TOTAL", "R$ 10.000,00"},
        {"STATUS", "PAYMENT_APPROVED"},
        {"VENDEDOR", "Farmácia Central"},
        {"APP", "Loja Online"},
        {"JSON", jsonLatin1(json)}, // the hub's document, characters beyond Latin-1 escaped
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.value(c.field), c.value) << c.field;
}

TEST(OrderDetail, AddressDefaultsAndHouseNumbers)
{
    // The number keeps its digits alone: "123A" gives 123, "1.234" gives 1234, and "S/N" or an
    // empty text, having none, gives 0. The last overlay blanks the whole address to bring out
    // each default.
    const struct {
        const char* overlay;
        QString numero, endereco, cidadeUfCep;
    } cases[] = {
        {R"({"shipping":{"address":{"number":"123A"}}})", "123", "Rua das Flores, 123 - Centro", ""},
        {R"({"shipping":{"address":{"number":"1.234"}}})", "1234", "Rua das Flores, 1234 - Centro", ""},
        {R"({"shipping":{"address":{"number":"S/N"}}})", "0", "Rua das Flores, 0 - Centro", ""},
        {R"({"shipping":{"address":{"number":""}}})", "0", "Rua das Flores, 0 - Centro", ""},
        {R"({"shipping":{"address":{"street":"","number":"","neighborhood":"","city":"","state":"","zip_code":""}}})",
         "0", "Retirada no Local, 0 - Retirada no Local", "Retirada no Local - XX | CEP: 00000-000"},
    };
    for (const auto& c : cases) {
        TRootDTO doc;
        doc.SetAsJson(fixtureOrder("order-full.json"));
        // The second load goes on top of the first: fields the overlay doesn't name keep the full
        // order's values, which is why the street and district are still there in the first four
        // cases.
        doc.SetAsJson(QString::fromUtf8(c.overlay));
        const MemTable t = detailTable(doc);
        EXPECT_EQ(t.value("NUMERO"), c.numero) << c.overlay;
        const PanelCaptions p = panelCaptions(t);
        EXPECT_EQ(p.endereco, c.endereco) << c.overlay;
        // An empty expectation means the case doesn't check this caption, not that the caption
        // should be empty.
        if (!c.cidadeUfCep.isEmpty()) {
            EXPECT_EQ(p.cidadeUfCep, c.cidadeUfCep) << c.overlay;
        }
    }

    // An order for pick-up sends an empty address.
    TRootDTO pickup;
    pickup.SetAsJson(fixtureOrder("order-pickup.json"));
    const PanelCaptions p = panelCaptions(detailTable(pickup));
    EXPECT_EQ(p.endereco, "Retirada no Local, 0 - Retirada no Local");
    EXPECT_EQ(p.cidadeUfCep, "Retirada no Local - XX | CEP: 00000-000");
    EXPECT_EQ(p.realizadoEm, "Pedido Realizado em 31/12/2024 ás 23:59:59");
    EXPECT_EQ(p.pedido, "VPT-7102 | Vupt Market");
}

TEST(OrderDetail, AnEmptyDocumentIsTheEmptyOrder)
{
    TRootDTO doc;
    const MemTable t = detailTable(doc);
    EXPECT_EQ(t.value("DATA"), "30/12/1899");
    EXPECT_EQ(t.value("HORA"), "00:00:00");
    for (const char* money : {"ENTREGA", "DESCONTO", "ACRESSIMO", "SUBTOTAL", "TROCO", "TOTAL"})
        EXPECT_EQ(t.value(money), "R$ 0,00") << money;
    EXPECT_EQ(t.value("ESTADO"), "XX");
    EXPECT_EQ(t.value("CEP"), "00000-000");
    EXPECT_EQ(t.value("CLIENTE"), "");
    EXPECT_EQ(itemTable(doc).recordCount(), 0);
}

TEST(OrderDetail, PanelCaptionsKeepTheirBlanksAndWholeAmounts)
{
    TRootDTO doc;
    doc.SetAsJson(fixtureOrder("order-full.json"));
    const PanelCaptions p = panelCaptions(detailTable(doc));
    EXPECT_EQ(p.pedido, "LOJ-2024-000007101 | Loja Online");
    EXPECT_EQ(p.realizadoEm, "Pedido Realizado em 05/03/2024 ás 17:30:00");
    EXPECT_EQ(p.nome, "Ana ? Souza");
    EXPECT_EQ(p.cidadeUfCep, "São Paulo - Sã | CEP: 01310-100");
    EXPECT_EQ(p.valorPedido, " + Valor do Pedido: R$ 1.234,50");
    EXPECT_EQ(p.taxaEntrega, " + Taxa de Entrega: R$ 12,50");
    EXPECT_EQ(p.taxaAdicional, " + Taxa Adicional:    R$ 1.000,00");
    EXPECT_EQ(p.desconto, " - Desconto:            R$ 0,00");
    EXPECT_EQ(p.troco, " - Valor de troco:     R$ 0,50");
    EXPECT_EQ(p.total, " TOTAL:          R$ 10.000,00");

    const PanelCaptions blank = blankPanelCaptions();
    // Without an order the money captions keep their label and padding and lose the amount. For
    // example, " + Valor do Pedido: " is 3 characters, then 16, then a blank: 20. The captions
    // with no fixed label are empty.
    EXPECT_EQ(blank.valorPedido.size(), 20);
    EXPECT_EQ(blank.taxaEntrega.size(), 20);
    EXPECT_EQ(blank.taxaAdicional.size(), 22);
    EXPECT_EQ(blank.desconto.size(), 24);
    EXPECT_EQ(blank.troco.size(), 23);
    EXPECT_EQ(blank.total.size(), 17);
    EXPECT_TRUE(blank.pedido.isEmpty() && blank.realizadoEm.isEmpty() && blank.nome.isEmpty() &&
                blank.endereco.isEmpty() && blank.cidadeUfCep.isEmpty());
}

TEST(OrderDetail, ItemRecordsOfAFullOrder)
{
    TRootDTO doc;
    doc.SetAsJson(fixtureOrder("order-full.json"));
    MemTable t = itemTable(doc);
    ASSERT_EQ(t.fieldCount(), 14);
    EXPECT_EQ(t.fieldNames(), QStringList({"COD_API", "COD_INT", "EAN", "NOME", "VALOR", "QTD", "SUBTOTAL",
                                           "DESC_ITEM", "ENTREGA_ITEM", "ACRESSIMO_ITEM", "TOTAL_ITEM",
                                           "IMAGEM", "EXTERNAL_SKU", "EXTERNAL_EAN"}));
    ASSERT_EQ(t.recordCount(), 3);
    // VALOR is the unit price with up to four decimals, while the other amounts are rounded to
    // cents: 3 x 2,5 gives R$ 7,50, and 1 x 3,1416 gives R$ 3,14. In these rows TOTAL_ITEM equals
    // SUBTOTAL; a discount shows in DESC_ITEM and is not taken off.
    const struct {
        QString codApi, codInt, ean, nome, valor, qtd, subtotal, desc, total;
    } rows[] = {
        {"EXT-DIP500", "DIP500", "7891234567895", "Dipirona Sódica 500mg 10 comprimidos", "2,5", "3",
         "R$ 7,50", "R$ 0,00", "R$ 7,50"},
        // Only Sku.Ean: it is both codes.
        {"EXT-VITC", "7890000000017", "7890000000017", "Vitamina C 1g efervescente", "3,1416", "1", "R$ 3,14",
         "R$ 0,25", "R$ 3,14"},
        // Neither: the external SKU is all three; amounts of four figures stay whole.
        {"ABC-1", "ABC-1", "ABC-1", "Termômetro digital ? clínico", "617,25", "2", "R$ 1.234,50",
         "R$ 1.234,50", "R$ 1.234,50"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(t.value("COD_API"), r.codApi);
        EXPECT_EQ(t.value("COD_INT"), r.codInt) << r.codApi.toStdString();
        EXPECT_EQ(t.value("EAN"), r.ean) << r.codApi.toStdString();
        EXPECT_EQ(t.value("NOME"), r.nome);
        EXPECT_EQ(t.value("VALOR"), r.valor);
        EXPECT_EQ(t.value("QTD"), r.qtd);
        EXPECT_EQ(t.value("SUBTOTAL"), r.subtotal);
        EXPECT_EQ(t.value("DESC_ITEM"), r.desc);
        EXPECT_EQ(t.value("TOTAL_ITEM"), r.total);
        EXPECT_EQ(t.value("ENTREGA_ITEM"), "R$ 0,00");
        EXPECT_EQ(t.value("EXTERNAL_SKU"), r.codApi);
        // The expected rows are in document order, since the cursor moves one record for each of
        // them.
        t.next();
    }
}

TEST(OrderDetail, CodeRule)
{
    const QString longSku = QString(60, QLatin1Char('K'));
    // The channel "Vupt Market", matched exactly, takes both codes from the external EAN; another
    // case or a trailing blank falls under the general rule. There COD_INT comes from the SKU and
    // EAN from its own field, each stands in for the other when that is empty, and COD_API fills
    // both when neither is given. So an empty SKU with "E1" as EAN gives E1 twice.
    const struct {
        QString channel, externalEan, sku, skuEan, externalSku;
        QString codApi, codInt, ean;
    } cases[] = {
        {"Vupt Market", "789", "S1", "E1", "X", "X", "789", "789"},
        {"vupt market", "789", "S1", "E1", "X", "X", "S1", "E1"},
        {"Vupt Market ", "789", "S1", "E1", "X", "X", "S1", "E1"},
        {"Loja", "789", "", "", "ABC-1", "ABC-1", "ABC-1", "ABC-1"},
        {"Loja", "", "", "E1", "X", "X", "E1", "E1"},
        {"Loja", "", "S1", "", "X", "X", "S1", "S1"},
        // The fallback is COD_API as stored (45 characters), then cut to the code's 20.
        {"Loja", "", "", "", longSku, longSku.left(45), longSku.left(20), longSku.left(20)},
    };
    for (const auto& c : cases) {
        QJsonObject item{{"external_ean", c.externalEan},
                         {"external_sku", c.externalSku},
                         {"quantity", 1},
                         {"sku", QJsonObject{{"sku", c.sku}, {"ean", c.skuEan}}}};
        // A bare order is enough: the rule needs the channel name and the item, and the item
        // records are built without the rest.
        QJsonObject order{{"channel_out", QJsonObject{{"name", c.channel}}}, {"items", QJsonArray{item}}};
        TRootDTO doc;
        doc.SetAsJson(QString::fromUtf8(QJsonDocument(order).toJson()));
        const MemTable t = itemTable(doc);
        const std::string what = (c.channel + "/" + c.sku + "/" + c.skuEan).toStdString();
        EXPECT_EQ(t.value("COD_API"), c.codApi) << what;
        EXPECT_EQ(t.value("COD_INT"), c.codInt) << what;
        EXPECT_EQ(t.value("EAN"), c.ean) << what;
    }
}

TEST(OrderDetail, ValorInTheGeneralNumberFormat)
{
    // At most four decimals, a decimal comma, no trailing zeros and no thousands separator: 1234.5
    // gives 1234,5. A tie at the fifth decimal goes to the even digit, so 0.00015 and 0.00025 both
    // give 0,0002, while 1.23455 goes up to 1,2346 and 12.34565 down to 12,3456. A carry may run
    // through the whole number, as 99999.99995 shows.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {2.5, "2,5"},
        {10, "10"},
        {3.14159, "3,1416"},
        {1234.5, "1234,5"},
        {0, "0"},
        {0.00005, "0"},
        {0.00015, "0,0002"},
        {0.00025, "0,0002"},
        {1.23455, "1,2346"},
        {99999.99995, "100000"},
        {12.34565, "12,3456"},
        {-2.5, "-2,5"},
        {7.1, "7,1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(valorText(c.value), QString::fromUtf8(c.text)) << c.value;
}

TEST(OrderDetail, ItemRowLine)
{
    TRootDTO doc;
    doc.SetAsJson(fixtureOrder("order-pickup.json"));
    const MemTable t = itemTable(doc);
    // This order's channel is Vupt Market, so the EAN in the line and the internal code are both
    // the external EAN, 789.
    EXPECT_EQ(itemDetailsLine(t, 1), "EAN: 789 | 3x | R$ 2,50 | Desc: R$ 0,00");
    EXPECT_EQ(t.value("COD_INT"), "789");
}

TEST(OrderDetail, TheItemWalkLeavesNoPointerIntoTheDocument)
{
    TSkuDTO* const skuBefore = SkuItemAtual;
    TValuesAmountDTO* const valuesBefore = ValoresItemAtual;
    TSkuDTO ownSku;
    TValuesAmountDTO ownValues;
    // The globals get known addresses first, so the test can tell whether the walk puts back what
    // it found, and not merely that it clears them.
    SkuItemAtual = &ownSku;
    ValoresItemAtual = &ownValues;
    {
        TRootDTO doc;
        doc.SetAsJson(fixtureOrder("order-full.json"));
        // The document dies at the end of this block; a pointer still aimed at one of its items
        // would dangle from there on.
        EXPECT_EQ(itemValues(doc).size(), 3);
    }
    EXPECT_EQ(SkuItemAtual, &ownSku);
    EXPECT_EQ(ValoresItemAtual, &ownValues);
    SkuItemAtual = skuBefore;
    ValoresItemAtual = valuesBefore;
}

// The JSON field is the hub's document exactly, in characters the Latin-1 column can hold:
// those beyond Latin-1 as \u escapes (a pair for one beyond U+FFFF), Latin-1 ones as they are.
TEST(OrderDetail, TheJsonFieldIsTheHubsDocumentInLatin1)
{
    QJsonObject order = QJsonDocument::fromJson(fixtureOrder("order-full.json").toUtf8()).object();
    QJsonObject customer = order.value("customer").toObject();
    // One character from each group: the accented letters fit Latin-1, U+2605 needs one escape,
    // and U+1F600 needs a surrogate pair, d83d and de00.
    customer.insert("name", QStringLiteral("Zé \u2605 Conceição \U0001F600"));
    order.insert("customer", customer);
    const QString json = QString::fromUtf8(QJsonDocument(order).toJson(QJsonDocument::Compact));
    TRootDTO doc;
    doc.SetAsJson(json);
    MemTable t = detailTable(doc, json);
    t.first();
    const QString stored = t.value(QStringLiteral("JSON"));
    for (const QChar c : stored)
        ASSERT_LE(c.unicode(), 0xFF) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("Conceição")));
    EXPECT_TRUE(stored.contains(QStringLiteral("\\u2605")));
    EXPECT_TRUE(stored.contains(QStringLiteral("\\ud83d\\ude00")));
    // Parsing turns the escapes back into characters, so equality here shows that escaping lost
    // nothing, unlike the name column below, where each character outside Latin-1 becomes a single
    // question mark.
    EXPECT_EQ(QJsonDocument::fromJson(stored.toUtf8()), QJsonDocument(order));
    // The customer's name column keeps its replacement characters.
    EXPECT_EQ(t.value(QStringLiteral("CLIENTE")), QStringLiteral("Zé ? Conceição ?"));
}
