/*
 * Builds the printout's text lines, either from captions already on the window or from an order's
 * own text. The second way fills private tables and captions, then goes through the same
 * printoutLines, so both layouts stay identical.
 */
#include "pos/printout.h"

#include "common/text.h"
#include "data/memtable.h"
#include "hub/RootUnit.h"
#include "pos/handoff.h"
#include "ui/order_detail.h"

namespace pos {

// Two items give 20 + 2 × 5 = 30 lines. The loop moves the table's current row and leaves it at
// the end, which matters to a caller sharing the table.
QStringList printoutLines(const PrintPanel& panel, MemTable& itens, const QString& total,
                          const QLocale& locale)
{
    const QString tracos = QString(54, QLatin1Char('-'));
    QStringList l;
    l << tracos << QStringLiteral("------------- TORVA SYSTEM | ZORU------------")
      << QStringLiteral("----(apenas conferência - não é comprovante)---")
      << QString(16, QLatin1Char('-')) + panel.dataHora + QString(15, QLatin1Char('-')) << tracos
      << panel.realizadoEm << panel.nome << panel.endereco << panel.cidadeUfCep
      << QStringLiteral("------------------Itens do Pedido:------------------") << tracos;

    for (itens.first(); !itens.eof(); itens.next()) {
        auto v = [&](const char* field) { return itens.value(QLatin1String(field)); };
        // Only VALOR is parsed and formatted again; the other item fields are printed as the
        // table's text. The name is cut to 43 characters to stay on its line.
        l << QStringLiteral("EAN: ") + v("EAN") + QStringLiteral(" QTD: ") + v("QTD") +
                 QStringLiteral("x  ") + moneyText(amountValue(v("VALOR"), locale), locale)
          << v("NOME").left(43)
          << QStringLiteral("Desconto: ") + v("DESC_ITEM") + QStringLiteral(" - Acréssimo: ") +
                 v("ACRESSIMO_ITEM")
          << QStringLiteral("Total Item: ") + v("TOTAL_ITEM") << tracos;
    }

    l << tracos << panel.valorPedido << panel.taxaEntrega << panel.taxaAdicional << panel.desconto
      << panel.troco << QStringLiteral("= TOTAL PEDIDO:        ") + total << tracos << tracos;
    return l;
}

QStringList orderPrintoutLines(const QString& orderJson, const QString& dataHora, const QLocale& locale)
{
    TRootDTO order;
    order.fill(OrderText::readWithoutFreezing(orderJson));
    // Tables of its own, built as the order load builds the window's.
    MemTable detail;
    MemTable items;
    orderdetail::writeDetailTable(detail, orderdetail::detailValues(order, orderJson, locale));
    orderdetail::writeItemTable(items, orderdetail::itemValues(order, locale));
    // The captions and the TOTAL below are read from the current row, so the table must stand on
    // its first one.
    detail.first();
    const orderdetail::PanelCaptions c = orderdetail::panelCaptions(detail);
    // Filled by position, and every field is a QString: the order must match PrintPanel's
    // declaration, as a swap would compile and print captions in the wrong places.
    const PrintPanel panel{dataHora,      c.realizadoEm, c.nome,          c.endereco, c.cidadeUfCep,
                           c.valorPedido, c.taxaEntrega, c.taxaAdicional, c.desconto, c.troco};
    return printoutLines(panel, items, detail.value(QStringLiteral("TOTAL")), locale);
}

} // namespace pos
