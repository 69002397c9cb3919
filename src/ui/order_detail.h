#pragma once

#include "data/memtable.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <vector>

class TRootDTO;

// The selected order as the rest of the program sees it: the detail table (one record with the
// order's header, every value already text) and the item table (one record per item), built from
// an order document. Texts are made Latin-1 safe here, so what the panel shows is what the point
// of sale receives; money texts are never cut (the tables keep them whole).
namespace orderdetail {

struct FieldSpec {
    const char* name;
    int size;
    MemTable::Kind kind;
};

// The 26 detail fields and the 14 item fields, in their order.
const std::vector<FieldSpec>& detailFields();
const std::vector<FieldSpec>& itemFields();

// Closes the table, drops its fields, defines the detail (or item) fields anew and opens it empty.
void defineDetailTable(MemTable& table);
void defineItemTable(MemTable& table);

// The values of the detail record in field order; `json` is the hub's answer text kept in JSON.
QStringList detailValues(const TRootDTO& order, const QString& json, const QLocale& locale = QLocale());
// The values of each item record in field order, items in document order. SkuItemAtual and
// ValoresItemAtual point at the item being read while it is read, and are restored afterwards.
QList<QStringList> itemValues(const TRootDTO& order, const QLocale& locale = QLocale());

// Defines the table and writes the record(s), as the order load does.
void writeDetailTable(MemTable& table, const QStringList& values);
void writeItemTable(MemTable& table, const QList<QStringList>& records);

// The unit price as the item table keeps it: rounded to four places (halves to the even
// neighbour), no thousands separator, no trailing zeros (2.5 -> 2,5; 10 -> 10; 3.14159 -> 3,1416).
QString valorText(double value, const QLocale& locale = QLocale());

// The codes of an item by the channel's rule: COD_INT and EAN.
struct ItemCodes {
    QString codInt;
    QString ean;
};
ItemCodes itemCodes(const QString& channel, const QString& externalEan, const QString& sku,
                    const QString& skuEan, const QString& codApi);

// The captions of the details panel and of lb_PEDIDO.
struct PanelCaptions {
    QString pedido;
    QString realizadoEm;
    QString nome;
    QString endereco;
    QString cidadeUfCep;
    QString valorPedido;
    QString taxaEntrega;
    QString taxaAdicional;
    QString desconto;
    QString troco;
    QString total;
};
// From the current record of the detail table, each value as stored.
PanelCaptions panelCaptions(const MemTable& detail);
// The panel with no order: empty texts and the bare amount titles.
PanelCaptions blankPanelCaptions();

// The small line of an item row, from record `recNo` (1-based) of the item table, read without
// moving its current record:  EAN: 789 | 3x | R$ 2,50 | Desc: R$ 0,00
QString itemDetailsLine(const MemTable& items, int recNo, const QLocale& locale = QLocale());

} // namespace orderdetail
