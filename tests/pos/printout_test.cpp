/*
 * Checks the lines that pos::printoutLines makes from a panel of ready texts, an item table and
 * the text of the total. The tests take the sample order, change its items, load them with
 * fillItems and call the function. Two of them compare lines by index, so they depend on the fixed
 * number of lines before, within and after the items.
 */
#include "common/errors.h"
#include "data/memtable.h"
#include "pos/printout.h"
#include "pos_fixture.h"

#include <gtest/gtest.h>

namespace {

// The full-width rule line of 54 characters; the frame lines that carry text are shorter.
const QString kTracos = QString(54, QLatin1Char('-'));

// The members are filled by position. The texts are literals, not derived from the sample order,
// so a changed default in Order does not reach them.
pos::PrintPanel painel()
{
    return {QStringLiteral("05/03/2024 14:30:00"),
            QStringLiteral("Pedido Realizado em 05/03/2024 ás 14:30:00"),
            QStringLiteral("Maria da Conceição"),
            QStringLiteral("Rua das Flores, 12 - Centro"),
            QStringLiteral("São Paulo - SP | CEP: 01001-000"),
            QStringLiteral(" + Valor do Pedido: R$ 1.237,06"),
            QStringLiteral(" + Taxa de Entrega: R$ 7,50"),
            QStringLiteral(" + Taxa Adicional:    R$ 0,00"),
            QStringLiteral(" - Desconto:            R$ 10,00"),
            QStringLiteral(" - Valor de troco:     R$ 65,44")};
}

} // namespace

TEST(Printout, ThreeItemsGiveThirtyFiveLines)
{
    postest::Order o = postest::pedidoPadrao(QStringLiteral("5531"));
    // Drops item D and keeps A, B and C. B has QTD 0 and is still expected on the printout.
    o.itens.resize(3);
    MemTable itens;
    postest::fillItems(itens, o);
    const QStringList l = pos::printoutLines(painel(), itens, QStringLiteral("R$ 1.234,56"));
    const QStringList expected{
        kTracos,
        QStringLiteral("------------- TORVA SYSTEM | ZORU------------"),
        QStringLiteral("----(apenas conferência - não é comprovante)---"),
        QStringLiteral("----------------05/03/2024 14:30:00---------------"),
        kTracos,
        QStringLiteral("Pedido Realizado em 05/03/2024 ás 14:30:00"),
        QStringLiteral("Maria da Conceição"),
        QStringLiteral("Rua das Flores, 12 - Centro"),
        QStringLiteral("São Paulo - SP | CEP: 01001-000"),
        QStringLiteral("------------------Itens do Pedido:------------------"),
        kTracos,
        QStringLiteral("EAN: 7891000000011 QTD: 2x  R$ 12,50"),
        QStringLiteral("Dipirona 500mg"),
        QStringLiteral("Desconto: R$ 0,00 - Acréssimo: R$ 0,00"),
        QStringLiteral("Total Item: R$ 27,50"),
        kTracos,
        QStringLiteral("EAN: 7891000000028 QTD: 0x  R$ 0,00"),
        QStringLiteral("Brinde"),
        QStringLiteral("Desconto: R$ 0,00 - Acréssimo: R$ 0,00"),
        QStringLiteral("Total Item: R$ 0,00"),
        kTracos,
        QStringLiteral("EAN: 7891000000035 QTD: 1x  R$ 1.234,56"),
        QStringLiteral("Aparelho de Pressão"),
        QStringLiteral("Desconto: R$ 10,00 - Acréssimo: R$ 1,00"),
        QStringLiteral("Total Item: R$ 1.230,56"),
        kTracos,
        kTracos,
        QStringLiteral(" + Valor do Pedido: R$ 1.237,06"),
        QStringLiteral(" + Taxa de Entrega: R$ 7,50"),
        QStringLiteral(" + Taxa Adicional:    R$ 0,00"),
        QStringLiteral(" - Desconto:            R$ 10,00"),
        QStringLiteral(" - Valor de troco:     R$ 65,44"),
        QStringLiteral("= TOTAL PEDIDO:        R$ 1.234,56"),
        kTracos,
        kTracos,
    };
    // 11 lines before the items, 5 for each of the 3 items and 9 after them: 11 + 15 + 9 = 35.
    EXPECT_EQ(l.size(), 35);
    EXPECT_EQ(l, expected);
    EXPECT_EQ(l[1].size(), 45);
    // 16 dashes, 19 characters of date and time, 15 dashes: 50, not padded to the 54 of a rule
    // line.
    EXPECT_EQ(l[3].size(), 16 + 19 + 15);
}

// A name of 60 characters is cut to 43 and one of exactly 43 stays whole, which pins the limit
// from both sides. The address of 120 characters passes uncut.
TEST(Printout, OnlyTheItemNameIsCut)
{
    postest::Order o = postest::pedidoPadrao(QStringLiteral("1"));
    o.itens.resize(2);
    o.itens[0].nome = QString(60, QLatin1Char('N'));
    o.itens[1].nome = QString(43, QLatin1Char('M'));
    MemTable itens;
    postest::fillItems(itens, o);
    pos::PrintPanel p = painel();
    p.endereco = QString(120, QLatin1Char('E'));
    const QStringList l = pos::printoutLines(p, itens, QStringLiteral("R$ 0,00"));
    // Two items give 11 + 10 + 9 = 30 lines. An item's name is its second line, so the names stand
    // at index 12 and, 5 lines later, at 17.
    EXPECT_EQ(l.size(), 30);
    EXPECT_EQ(l[12], QString(43, QLatin1Char('N')));
    EXPECT_EQ(l[17], QString(43, QLatin1Char('M')));
    EXPECT_EQ(l[7], p.endereco);
}

// The bad value sits in the second item, so one such item is enough to refuse the whole printout.
// That item has QTD 0, and its value is converted all the same.
TEST(Printout, ValueThatIsNoAmountStopsThePrintout)
{
    postest::Order o = postest::pedidoPadrao(QStringLiteral("1"));
    o.itens[1].valor = QStringLiteral("abc");
    MemTable itens;
    postest::fillItems(itens, o);
    EXPECT_THROW(pos::printoutLines(painel(), itens, QStringLiteral("R$ 0,00")), ConversionError);
}
