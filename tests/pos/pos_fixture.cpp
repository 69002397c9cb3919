/*
 * Builds one sample order out of plain texts and loads it into MemTable tables laid out like those
 * of the data module. itensPadrao and pedidoPadrao return structs that a test may alter first;
 * fillDetails, fillItems and fillListRow then define a table and copy the struct into it. posOrder
 * runs the first two fillers on tables of its own and hands them to pos::buildPosOrder. Nothing is
 * kept between calls, so a change to an Order shows only in tables filled after it.
 */
#include "pos_fixture.h"
#include "orders/feed.h"

#include "data/memtable.h"
#include "pos/handoff.h"

#include <QRandomGenerator>

namespace postest {

using K = MemTable::Kind;

// A and C have a quantity, B and D have QTD 0, and tests that shorten the list depend on this
// order. The amounts agree with each other: for A, 12,5 x 2 gives 25,00, and 2,50 of delivery
// makes 27,50; for C, 1.234,56 less 10,00, plus 5,00 and 1,00, makes 1.230,56. D has a price of 3
// although its quantity is 0. The image of A contains an apostrophe; B and D have no image.
std::vector<Item> itensPadrao(const QString& m)
{
    // The texts fill Item by position: codApi, codInt, ean, nome, valor, qtd, subtotal, desc,
    // entrega, acressimo, total, imagem. All are QString, so two swapped texts would still
    // compile.
    return {
        {m + QStringLiteral("-A"), QStringLiteral("SKU-A"), QStringLiteral("7891000000011"),
         QStringLiteral("Dipirona 500mg"), QStringLiteral("12,5"), QStringLiteral("2"),
         QStringLiteral("R$ 25,00"), QStringLiteral("R$ 0,00"), QStringLiteral("R$ 2,50"),
         QStringLiteral("R$ 0,00"), QStringLiteral("R$ 27,50"),
         QStringLiteral("http://img.example/it's-a.png")},
        {m + QStringLiteral("-B"), QStringLiteral("SKU-B"), QStringLiteral("7891000000028"),
         QStringLiteral("Brinde"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("R$ 0,00"),
         QStringLiteral("R$ 0,00"), QStringLiteral("R$ 0,00"), QStringLiteral("R$ 0,00"),
         QStringLiteral("R$ 0,00"), QString()},
        {m + QStringLiteral("-C"), QStringLiteral("SKU-C"), QStringLiteral("7891000000035"),
         QStringLiteral("Aparelho de Pressão"), QStringLiteral("1234,56"), QStringLiteral("1"),
         QStringLiteral("R$ 1.234,56"), QStringLiteral("R$ 10,00"), QStringLiteral("R$ 5,00"),
         QStringLiteral("R$ 1,00"), QStringLiteral("R$ 1.230,56"),
         QStringLiteral("http://img.example/c.png")},
        {m + QStringLiteral("-D"), QStringLiteral("SKU-D"), QStringLiteral("7891000000042"),
         QStringLiteral("Amostra"), QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("R$ 0,00"),
         QStringLiteral("R$ 0,00"), QStringLiteral("R$ 0,00"), QStringLiteral("R$ 0,00"),
         QStringLiteral("R$ 0,00"), QString()},
    };
}

// The order id doubles as the marker of the items: order 5531 gets the item codes 5531-A to
// 5531-D, which keeps the rows of different orders apart. The remaining fields keep the defaults
// of Order.
Order pedidoPadrao(const QString& orderId)
{
    Order o;
    o.orderId = orderId;
    o.itens = itensPadrao(orderId);
    return o;
}

// Adds a single row. ENTREGA_TIPO, ENTREGADOR, REFERENCIA and VENDEDOR are defined but given no
// value, so they stay as append leaves them.
void fillDetails(MemTable& t, const Order& o)
{
    // The field list is rebuilt on a closed table, so a table filled before, such as one of the
    // data module's, can be passed again without defining its fields twice.
    t.close();
    t.clearFields();
    const struct {
        const char* name;
        int size;
        K kind;
    } fields[] = {{"CODIGO", 30, K::Text},       {"DATA", 10, K::Text},       {"HORA", 8, K::Text},
                  {"CLIENTE", 80, K::Text},      {"DOCUMENTO", 20, K::Text},  {"EMAIL", 50, K::Text},
                  {"ENTREGA_TIPO", 15, K::Text}, {"ENTREGADOR", 15, K::Text}, {"CEP", 10, K::Text},
                  {"ENDERECO", 40, K::Text},     {"NUMERO", 10, K::Text},     {"BAIRRO", 30, K::Text},
                  {"COMPLEMENTO", 30, K::Text},  {"CIDADE", 30, K::Text},     {"ESTADO", 2, K::Text},
                  {"REFERENCIA", 30, K::Text},   {"ENTREGA", 10, K::Money},   {"DESCONTO", 10, K::Money},
                  {"ACRESSIMO", 10, K::Money},   {"SUBTOTAL", 10, K::Money},  {"TROCO", 10, K::Money},
                  {"TOTAL", 10, K::Money},       {"STATUS", 20, K::Text},     {"VENDEDOR", 30, K::Text},
                  {"APP", 30, K::Text},          {"JSON", 0, K::Memo}};
    for (const auto& f : fields)
        t.addField(QLatin1String(f.name), f.size, f.kind);
    // The fields have to be complete before open, and setValue writes to the row that append
    // began, until post ends it.
    t.open();
    t.append();
    const std::pair<const char*, QString> values[] = {{"CODIGO", o.codigo},
                                                      {"DATA", o.data},
                                                      {"HORA", o.hora},
                                                      {"CLIENTE", o.cliente},
                                                      {"DOCUMENTO", o.documento},
                                                      {"EMAIL", o.email},
                                                      {"CEP", o.cep},
                                                      {"ENDERECO", o.endereco},
                                                      {"NUMERO", o.numero},
                                                      {"BAIRRO", o.bairro},
                                                      {"COMPLEMENTO", o.complemento},
                                                      {"CIDADE", o.cidade},
                                                      {"ESTADO", o.estado},
                                                      {"ENTREGA", o.entrega},
                                                      {"DESCONTO", o.desconto},
                                                      {"ACRESSIMO", o.acressimo},
                                                      {"SUBTOTAL", o.subtotal},
                                                      {"TROCO", o.troco},
                                                      {"TOTAL", o.total},
                                                      {"STATUS", o.status},
                                                      {"APP", o.app},
                                                      {"JSON", o.json}};
    for (const auto& [name, value] : values)
        t.setValue(QLatin1String(name), value);
    t.post();
}

// Adds one row per item in list order; an empty list gives an open table without rows. VALOR and
// QTD are text fields, unlike the Money amounts, so a test can store a value such as abc and have
// it reach the code that converts it.
void fillItems(MemTable& t, const Order& o)
{
    t.close();
    t.clearFields();
    const struct {
        const char* name;
        int size;
        K kind;
    } fields[] = {
        {"COD_API", 45, K::Text},         {"COD_INT", 20, K::Text},     {"EAN", o.eanSize, K::Text},
        {"NOME", 100, K::Text},           {"VALOR", 10, K::Text},       {"QTD", 10, K::Text},
        {"SUBTOTAL", 10, K::Money},       {"DESC_ITEM", 10, K::Money},  {"ENTREGA_ITEM", 10, K::Money},
        {"ACRESSIMO_ITEM", 10, K::Money}, {"TOTAL_ITEM", 10, K::Money}, {"IMAGEM", 600, K::Text},
        {"EXTERNAL_SKU", 50, K::Text},    {"EXTERNAL_EAN", 50, K::Text}};
    for (const auto& f : fields)
        t.addField(QLatin1String(f.name), f.size, f.kind);
    t.open();
    for (const Item& i : o.itens) {
        t.append();
        // The two external codes are the same in each row, so they cannot tell items apart.
        const std::pair<const char*, QString> values[] = {{"COD_API", i.codApi},
                                                          {"COD_INT", i.codInt},
                                                          {"EAN", i.ean},
                                                          {"NOME", i.nome},
                                                          {"VALOR", i.valor},
                                                          {"QTD", i.qtd},
                                                          {"SUBTOTAL", i.subtotal},
                                                          {"DESC_ITEM", i.desc},
                                                          {"ENTREGA_ITEM", i.entrega},
                                                          {"ACRESSIMO_ITEM", i.acressimo},
                                                          {"TOTAL_ITEM", i.total},
                                                          {"IMAGEM", i.imagem},
                                                          {"EXTERNAL_SKU", QStringLiteral("EXT-SKU")},
                                                          {"EXTERNAL_EAN", QStringLiteral("EXT-EAN")}};
        for (const auto& [name, value] : values)
            t.setValue(QLatin1String(name), value);
        t.post();
    }
    // After the loop the last item is the current row; readers that start at the current row need
    // the first one.
    t.first();
}

// The layout comes from orders::defineOrderListTable, which has to leave the table open for the
// append that follows. Date and time are fixed in the list's own format, 2024-03-05 for the
// 05/03/2024 of the details, so changing data or hora in the Order does not change this row.
void fillListRow(MemTable& t, const Order& o)
{
    orders::defineOrderListTable(t);
    t.append();
    t.setValue(QStringLiteral("ZORUID"), o.zoruId);
    t.setValue(QStringLiteral("ORDERID"), o.orderId);
    t.setValue(QStringLiteral("DATA"), QStringLiteral("2024-03-05"));
    t.setValue(QStringLiteral("HORA"), QStringLiteral("14:30:00"));
    t.setValue(QStringLiteral("STATUS"), o.status);
    t.post();
}

// The moment, 25/03/2024 14:07:09, differs from the order's own 05/03/2024 14:30:00, so mixing up
// the two would show. Day 25 cannot pass for a month, and the 7 and the 9 show whether zeros are
// padded.
pos::PosOrder posOrder(const Order& o)
{
    MemTable detalhes, itens;
    fillDetails(detalhes, o);
    fillItems(itens, o);
    return pos::buildPosOrder(detalhes, itens, o.orderId, QStringLiteral("Criado"),
                              QDateTime(QDate(2024, 3, 25), QTime(14, 7, 9)));
}

// The upper bound is exclusive, so the draw runs from 1000000000 to 1999999999: ten digits, no
// leading zero, and still within a 32-bit int.
QString uniqueOrderId()
{
    return QString::number(QRandomGenerator::global()->bounded(1000000000, 2000000000));
}

} // namespace postest
