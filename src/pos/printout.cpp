#include "pos/printout.h"

#include "common/text.h"
#include "data/memtable.h"
#include "hub/RootUnit.h"
#include "pos/handoff.h"
#include "ui/order_detail.h"

namespace pos {

QStringList linhasImpressao(const PainelImpressao& painel, MemTable& itens, const QString& total,
                            const QLocale& locale)
{
    const QString tracos = QString(54, QLatin1Char('-'));
    QStringList l;
    l << tracos << QStringLiteral("------------- TORVA SYSTEM | ZORU------------")
      << QStringLiteral("----(apenas conferência - não é comprovante)---")
      << QString(16, QLatin1Char('-')) + painel.dataHora + QString(15, QLatin1Char('-')) << tracos
      << painel.realizadoEm << painel.nome << painel.endereco << painel.cidadeUfCep
      << QStringLiteral("------------------Itens do Pedido:------------------") << tracos;

    for (itens.first(); !itens.eof(); itens.next()) {
        auto v = [&](const char* field) { return itens.value(QLatin1String(field)); };
        l << QStringLiteral("EAN: ") + v("EAN") + QStringLiteral(" QTD: ") + v("QTD") +
                 QStringLiteral("x  ") + moneyText(valorLido(v("VALOR"), locale), locale)
          << v("NOME").left(43)
          << QStringLiteral("Desconto: ") + v("DESC_ITEM") + QStringLiteral(" - Acréssimo: ") +
                 v("ACRESSIMO_ITEM")
          << QStringLiteral("Total Item: ") + v("TOTAL_ITEM") << tracos;
    }

    l << tracos << painel.valorPedido << painel.taxaEntrega << painel.taxaAdicional << painel.desconto
      << painel.troco << QStringLiteral("= TOTAL PEDIDO:        ") + total << tracos << tracos;
    return l;
}

QStringList linhasImpressaoDoPedido(const QString& orderJson, const QString& dataHora, const QLocale& locale)
{
    TRootDTO order;
    order.fill(OrderText::readWithoutFreezing(orderJson));
    // Tables of its own, built as the order load builds the window's.
    MemTable detail;
    MemTable items;
    orderdetail::writeDetailTable(detail, orderdetail::detailValues(order, orderJson, locale));
    orderdetail::writeItemTable(items, orderdetail::itemValues(order, locale));
    detail.first();
    const orderdetail::PanelCaptions c = orderdetail::panelCaptions(detail);
    const PainelImpressao painel{dataHora,      c.realizadoEm, c.nome,          c.endereco, c.cidadeUfCep,
                                 c.valorPedido, c.taxaEntrega, c.taxaAdicional, c.desconto, c.troco};
    return linhasImpressao(painel, items, detail.value(QStringLiteral("TOTAL")), locale);
}

} // namespace pos
