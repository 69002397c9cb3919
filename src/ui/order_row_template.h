#pragma once

#include "ui/order_row.h"

#include <QFont>
#include <QObject>

class QPainter;
class QRect;

// Where the row template's controls sit and which fonts they use. The window's resize handler
// moves the columns and rescales the fonts by changing these values; the next paint uses them.
// rec_Status, lb_Status and lb_ListaValor are anchored to the row's right edge: their left edges
// are those of a row `anchorWidth` pixels wide and move with the row's actual width.
struct OrderRowLayout {
    OrderRowLayout();

    int anchorWidth = 384;
    int recStatusLeft = 241;
    int recStatusWidth = 139;
    int lbStatusLeft = 242;
    int lbDataLeft = 149;
    int lbHoraLeft = 149;
    int lbListaValorLeft = 136;

    // Design fonts are pixel heights; setting a point size on one of these replaces its height.
    QFont orderIdFont;     // lb_OrderID
    QFont dataFont;        // lb_DATA
    QFont horaFont;        // lb_HORA
    QFont statusFont;      // lb_Status
    QFont zoruIdFont;      // lb_ZoruID (never shown)
    QFont codigoZoruFont;  // lb_CodigoZoru
    QFont marketplaceFont; // lb_Marketplace
    QFont listaValorFont;  // lb_ListaValor
};

// The status label is never narrower than this, so short texts sit centred on the shape.
inline constexpr int kMinStatusLabelWidth = 140;

// The order list's row template: its layout and the captions of the row last prepared. The main
// window owns one (a child object, gone with the window).
class OrderRows : public QObject {
public:
    using QObject::QObject;
    OrderRowLayout layout;
    OrderRowCaptions captions;
};

// Width of lb_Status for its caption: the text's width, at least kMinStatusLabelWidth.
int statusLabelWidth(const OrderRowCaptions& t, const OrderRowLayout& layout);

// Paints the template into the row rectangle (clipped to it).
void paintOrderRow(QPainter& p, const QRect& row, const OrderRowCaptions& t, const OrderRowLayout& layout);
