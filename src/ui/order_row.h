#pragma once

#include <QString>

class MemTable;

// The order list's row template as the last row preparation left it: the captions and visibility
// of its labels and the fill of its status shape. One template serves every row, so a caption that
// a preparation does not write keeps what the row before left.
struct OrderRowCaptions {
    QString lb_OrderID;
    QString lb_CodigoZoru;
    QString lb_Marketplace;
    QString lb_ListaValor;
    QString lb_DATA;
    QString lb_HORA;
    QString lb_ZoruID; // never shown
    QString lb_Status;
    bool orderIdVisible = true;
    bool listaValorVisible = true;
    int statusFill = 7003136; // Windows colour value
    int rowHeight = 42;
};

inline constexpr int kCompactRowHeight = 42;
inline constexpr int kDetailedRowHeight = 65;

// "2024-03-05" as "05/03/2024", by character positions: a position beyond the end gives nothing.
QString rowDateText(const QString& data);

// Fills the template from the current record of the order list table; `details` is the details
// setting (detailed 65-pixel rows with code, channel and total, or compact 42-pixel rows).
void prepareOrderRow(OrderRowCaptions& t, const MemTable& list, bool details);

// The selected order as the hand-off and the order load read it: record (itemIndex + 1) of the
// list table's current view, which becomes the current record. False when there is none.
struct SelectedOrder {
    QString zoruId;
    QString orderId;
    QString status;     // the hub's code
    QString statusText; // the text the row shows for it
};
bool selectedOrder(MemTable& list, int itemIndex, SelectedOrder& out);
