#pragma once

#include <QString>
#include <optional>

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

// The text a row shows for a status: the vocabulary's, or the code itself for a code it does not
// know.
QString shownStatus(const QString& code);

// The order on one row of the list, read once and then passed as a value: what the order load and
// the hand-off act on, whatever a refresh, a filter or a paint does to the table meanwhile.
struct SelectedOrder {
    QString zoruId;     // the feed entry the hand-off commits
    QString orderId;    // the order the load fetches and the hand-off writes
    QString statusCode; // as the hub sent it
    QString statusText; // the vocabulary's text, written with the order; empty for an unknown code
    // The text the row shows (the code itself for an unknown code).
    QString shownStatus() const;
};
// The order on row `itemIndex` (0-based) of the list table's view; none when there is no such row.
// The table's current record stays where it is.
std::optional<SelectedOrder> orderAt(const MemTable& list, int itemIndex);
