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

// Fills the template from record `recNo` (1-based) of the order list table's view, without moving
// its current record; `details` is the details setting (detailed 65-pixel rows with code, channel
// and total, or compact 42-pixel rows).
void prepareOrderRow(OrderRowCaptions& t, const MemTable& list, int recNo, bool details);
