/*
 * Checks how the displayed text of an order becomes the typed values of a PosOrder, without a
 * database or a hub. Most tests go through montar, which loads a sample order into two in-memory
 * tables and converts them at a fixed time, so even the timestamps can be compared exactly.
 * Amounts and statuses are also passed straight to their own converters. Text that cannot be
 * converted has to raise ConversionError.
 */
#include "common/errors.h"
#include "data/memtable.h"
#include "pos/handoff.h"
#include "pos_fixture.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Day 25 cannot be mistaken for a month, and the single-digit 7 and 9 show that minutes and
// seconds are padded to 07 and 09.
const QDateTime kAgora(QDate(2024, 3, 25), QTime(14, 7, 9));

pos::PosOrder montar(const postest::Order& o, const QString& statusTexto = QStringLiteral("Criado"))
{
    MemTable detalhes, itens;
    postest::fillDetails(detalhes, o);
    postest::fillItems(itens, o);
    return pos::buildPosOrder(detalhes, itens, o.orderId, statusTexto, kAgora);
}

} // namespace

// Dots group thousands and the comma marks decimals, so "R$ 1.234,56" gives 1234.56. The currency
// sign is optional, in either case, and a minus may precede it.
TEST(HandoffValues, AmountsAreReadWhole)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {{"R$ 12,50", 12.5}, {"R$ 1.234,56", 1234.56},         {"12,5", 12.5},   {"r$ 7,00", 7},
                 {" R$ 0,00 ", 0},   {"R$ 12.345.678,90", 12345678.9}, {"-R$ 1,00", -1}, {"3", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(pos::amountValue(QString::fromUtf8(c.text)), c.value);
    }
    // A partial reading is refused too: "R$ 1,2x" must throw, not give 1.2.
    for (const char* bad : {"", "R$", "abc", "R$ 1,2x"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(pos::amountValue(QString::fromUtf8(bad)), ConversionError);
    }
}

TEST(HandoffValues, OrderRowValues)
{
    postest::Order o = postest::pedidoPadrao(QStringLiteral("5531"));
    const pos::PosOrder p = montar(o);
    EXPECT_EQ(p.id, QStringLiteral("ZR-1001"));
    EXPECT_EQ(p.orderId, QStringLiteral("5531"));
    EXPECT_EQ(p.cpf, QStringLiteral("123.456"));
    EXPECT_EQ(p.status, QStringLiteral("CREATED"));
    EXPECT_EQ(p.data, QStringLiteral("03-05-2024"));
    EXPECT_EQ(p.hora, QStringLiteral("14:30:00"));
    // One instant in two layouts: month first with two spaces before the time here, day first with
    // slashes in the note below.
    EXPECT_EQ(p.ciradoEm, QStringLiteral("03-25-2024  14:07:09"));
    EXPECT_EQ(p.obs,
              QStringLiteral("PEDIDO FATURADO (DATA HORA DO DISPOSITIVO) EM: 25/03/2024 AS: 14:07:09"));
    EXPECT_DOUBLE_EQ(p.valorTotal, 1234.56);
    EXPECT_DOUBLE_EQ(p.taxaEntrega, 7.5);
    EXPECT_DOUBLE_EQ(p.troco, 65.44);
    // Items of QTD 0 are left out, also the last one.
    ASSERT_EQ(p.itens.size(), 2u);
    EXPECT_EQ(p.itens[0].codApi, QStringLiteral("5531-A"));
    EXPECT_EQ(p.itens[0].imagem, QStringLiteral("http://img.example/it.s-a.png"));
    EXPECT_DOUBLE_EQ(p.itens[0].valorUnitario, 12.5);
    // The kept items close up, so 5531-C sits at index 1.
    EXPECT_EQ(p.itens[1].codApi, QStringLiteral("5531-C"));
    EXPECT_DOUBLE_EQ(p.itens[1].subtotal, 1234.56);

    // Unlike "Criado", which gave CREATED above, these texts, even the empty one, fall to the same
    // status.
    for (const char* status : {"Pagamento aprovado", "Em preparação", "Entregue", ""})
        EXPECT_EQ(pos::posStatus(QString::fromUtf8(status)), QStringLiteral("PAYMENT_APPROVED")) << status;
}

// A text with a number in it stays as typed, leading space included; one without becomes the
// integer 0.
TEST(HandoffValues, HouseNumber)
{
    const struct {
        const char* numero;
        QVariant expected;
    } cases[] = {{"123", QStringLiteral("123")},
                 {" 12A", QStringLiteral(" 12A")},
                 {"S/N", QVariant(qint64(0))},
                 {"", QVariant(qint64(0))},
                 {"  ", QVariant(qint64(0))}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.numero);
        postest::Order o = postest::pedidoPadrao(QStringLiteral("1"));
        o.numero = QString::fromUtf8(c.numero);
        const QVariant n = montar(o).numero;
        // The type is compared separately because QVariant treats equal numbers of different
        // integer types as equal.
        EXPECT_EQ(n.typeId(), c.expected.typeId());
        EXPECT_EQ(n, c.expected);
    }
}

// The exception leaves montar without an order, so there is nothing to hand to a writer.
// 31/02/2024 has a valid shape but names no real day.
TEST(HandoffValues, UnreadableValuesStopBeforeAnythingIsWritten)
{
    const struct {
        const char* name;
        void (*spoil)(postest::Order&);
    } cases[] = {
        {"date", [](postest::Order& o) { o.data = QStringLiteral("31/02/2024"); }},
        {"time", [](postest::Order& o) { o.hora = QStringLiteral("25:00:00"); }},
        {"total", [](postest::Order& o) { o.total = QStringLiteral("R$ ???"); }},
        {"item value", [](postest::Order& o) { o.itens[2].valor = QStringLiteral("x"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new order for each case leaves the spoiled field as the only possible cause.
        postest::Order o = postest::pedidoPadrao(QStringLiteral("1"));
        c.spoil(o);
        EXPECT_THROW(montar(o), ConversionError);
    }
}
