#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

class MemTable;

// The conference printout of the selected order: plain text lines, one printed line each.
namespace pos {

// The captions of the main window that the printout takes as they stand.
struct PrintPanel {
    QString dataHora;    // the clock label
    QString realizadoEm; // order date and time
    QString nome;        // customer
    QString endereco;    // street, number, neighbourhood
    QString cidadeUfCep; // city, state, postal code
    QString valorPedido; // the amount lines, each with its title
    QString taxaEntrega;
    QString taxaAdicional;
    QString desconto;
    QString troco;
};

// The 20 lines around the items and five per item (item table from its first row to its end),
// with the detail table's TOTAL text. Throws ConversionError for a VALOR that is no amount.
QStringList printoutLines(const PrintPanel& panel, MemTable& itens, const QString& total,
                          const QLocale& locale = QLocale());

// The printout of an order read from the hub by itself, line for line what the "Imprimir Pedido"
// button prints once that order is loaded: the panel's captions and the items worked out from the
// hub's order text, with `dataHora` as the clock caption. Touches nothing the window shows. Throws
// ConversionError for a text that is no order or a value that is no amount.
QStringList orderPrintoutLines(const QString& orderJson, const QString& dataHora,
                               const QLocale& locale = QLocale());

} // namespace pos
