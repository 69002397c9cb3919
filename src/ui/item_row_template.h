#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

// The row template of the item list: three labels and the separator line, filled before each
// row is painted and painted by hand (one set shared by every row, as the order list does).
class ItemRowTemplate {
public:
    struct Label {
        QFont font;
        QColor color;
        QRect place;          // at design; labels grow with their font
        bool whiteBackground; // the window colour behind the text
        QString caption;
    };

    ItemRowTemplate();

    Label lb_DetalhesItem;
    Label lb_DescricaoItem;
    Label lb_ValorItem; // docked to the row's right edge, text to the right
    int line_PedidosWidth = 390;

    // The resize step's sizes, in points.
    void setFontPoints(int descricao, int detalhes, int valor);
    void paint(QPainter* painter, const QRect& row) const;
};
