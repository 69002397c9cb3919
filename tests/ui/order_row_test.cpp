#include "app/unt_PRINCIPAL.h"
#include "data/memtable.h"
#include "data/unt_DM.h"
#include "orders/feed.h"
#include "orders/status_vocabulary.h"
#include "settings/settings.h"
#include "support/app_fixture.h"
#include "support/main_window.h"
#include "ui/order_row_template.h"
#include "widgets/controls.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A list table as the rebuild defines it, with one row per given status.
void fill(MemTable& t, const QStringList& statuses, const QString& data = QStringLiteral("2024-03-05"))
{
    orders::defineOrderListTable(t);
    int n = 0;
    for (const QString& s : statuses) {
        t.append();
        t.setValue("ZORUID", QString::number(900 + n));
        t.setValue("ORDERID", QString::number(123 + n));
        t.setValue("DATA", data);
        t.setValue("HORA", "14:30:00");
        t.setValue("STATUS", s);
        t.setValue("CODIGOZORU", "ZR-" + QString::number(123 + n));
        t.setValue("TOTALLISTA", "R$ 1.234,50");
        t.setValue("MARKETPLACE", "Rappi");
        ++n;
    }
}

QImage render(const OrderRowCaptions& c, const OrderRowLayout& layout, int width = 384)
{
    QImage img(width, c.rowHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    paintOrderRow(p, img.rect(), c, layout);
    return img;
}

// Inside the shape, above the status text.
QColor shapeColour(const QImage& img, const OrderRowLayout& l, int width = 384)
{
    return img.pixelColor(l.recStatusLeft + (width - l.anchorWidth) + l.recStatusWidth / 2, 9);
}

bool hasWhiteInside(const QImage& img, const QRect& r)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixelColor(x, y) == QColor(Qt::white))
                return true;
    return false;
}

} // namespace

TEST(OrderRows, EveryStatusShowsItsTextOnItsColour)
{
    const struct {
        const char* code;
        const char* text;
        int colour;
    } vocabulary[] = {
        {"CREATING", "Em criação", 9603659},
        {"CREATED", "Criado", 13592846},
        {"PAYMENT_PENDING", "Pagamento pendente", 6269436},
        {"PAYMENT_APPROVED", "Pagamento aprovado", 7003136},
        {"WAITING_CONFIRMATION", "Aguardando confirmação", 13816320},
        {"CONFIRMED", "Confirmado", 6208256},
        {"INVOICED", "Faturado", 8388736},
        {"IN_PREPARATION", "Em preparação", 12615935},
        {"REAY_TO_PICKUP", "Aguardando retirada", 16747146},
        {"SHIPMENT", "Saiu para entrega", 184050},
        {"DELIVERED", "Entregue", 16384},
        {"CANCELLATION_REQUEST", "Cancelamento solicitado", 8421631},
        {"REJECT_REQUEST", "Rejeição solicitada", 8421631},
        {"CANCELED", "Cancelado", 2237183},
        {"RETURNED", "Devolvido", 155},
        // Outside the vocabulary: the code itself on grey, never the row before's look.
        {"created", "created", kUnknownStatusColor},
        {"PICKED_UP", "PICKED_UP", kUnknownStatusColor},
    };
    QStringList codes;
    for (const auto& v : vocabulary)
        codes << v.code;
    EXPECT_EQ(statusCodes(), codes.mid(0, 15));

    MemTable t;
    fill(t, codes);
    OrderRowLayout layout;
    OrderRowCaptions c;
    for (int i = 0; i < codes.size(); ++i) {
        SCOPED_TRACE(codes[i].toStdString());
        ASSERT_TRUE(t.moveTo(i + 1));
        prepareOrderRow(c, t, t.recNo(), false);
        EXPECT_EQ(c.lb_Status, QString::fromUtf8(vocabulary[i].text));
        EXPECT_EQ(c.statusFill, vocabulary[i].colour);
        if (i < 15) {
            EXPECT_EQ(statusText(codes[i]), c.lb_Status);
        }
        const QImage img = render(c, layout);
        EXPECT_EQ(winColorValue(shapeColour(img, layout)), vocabulary[i].colour);
        // White status text on the shape, in the label's band.
        EXPECT_TRUE(hasWhiteInside(img, QRect(layout.lbStatusLeft, 13, layout.recStatusWidth - 2, 12)));
    }
}

TEST(OrderRows, CompactAndDetailedRowsAndTheDateByPositions)
{
    MemTable t;
    fill(t, {"CREATED"});
    t.first();
    OrderRowCaptions c;
    prepareOrderRow(c, t, t.recNo(), true);
    EXPECT_EQ(c.rowHeight, 65);
    EXPECT_TRUE(c.orderIdVisible);
    EXPECT_TRUE(c.listaValorVisible);
    EXPECT_EQ(c.lb_CodigoZoru, "ZR-123");
    EXPECT_EQ(c.lb_OrderID, "n.º 123");
    EXPECT_EQ(c.lb_Marketplace, "Rappi");
    EXPECT_EQ(c.lb_ListaValor, "Total: R$ 1.234,50");
    EXPECT_EQ(c.lb_DATA, "05/03/2024");
    EXPECT_EQ(c.lb_HORA, "14:30:00");
    EXPECT_EQ(c.lb_ZoruID, "id: 900");

    prepareOrderRow(c, t, t.recNo(), false);
    EXPECT_EQ(c.rowHeight, 42);
    EXPECT_FALSE(c.orderIdVisible);
    EXPECT_FALSE(c.listaValorVisible);
    EXPECT_EQ(c.lb_CodigoZoru, "n.º 123");
    EXPECT_EQ(c.lb_OrderID, "n.º 123");

    const struct {
        const char* data;
        const char* shown;
    } dates[] = {{"2024-12-31", "31/12/2024"}, {"", "//"}, {"2024-12", "/12/2024"}, {"2024", "//2024"}};
    for (const auto& d : dates)
        EXPECT_EQ(rowDateText(d.data), d.shown) << d.data;
}

TEST(OrderRows, StatusLabelIsAtLeast140PixelsAndCentredOnTheShape)
{
    OrderRowLayout layout;
    OrderRowCaptions c;
    c.lb_Status = "Criado";
    EXPECT_EQ(statusLabelWidth(c, layout), 140);
    c.lb_Status = QString(60, 'W');
    EXPECT_GT(statusLabelWidth(c, layout), 140);

    // The short text is centred: white appears on both halves of a 140-pixel label, symmetric.
    c.lb_Status = "Criado";
    c.statusFill = 13592846;
    const QImage img = render(c, layout);
    int first = -1, last = -1;
    // Within the shape: right of it the row's own white shows.
    for (int x = layout.lbStatusLeft; x < layout.recStatusLeft + layout.recStatusWidth - 3; ++x)
        for (int y = 12; y < 28; ++y)
            if (img.pixelColor(x, y) == QColor(Qt::white)) {
                if (first < 0)
                    first = x;
                last = x;
            }
    ASSERT_GE(first, 0);
    const int centre = layout.lbStatusLeft + 70;
    EXPECT_NEAR((first + last) / 2.0, centre, 3.0);
}

TEST(OrderRows, RightAnchoredControlsFollowTheRowsWidth)
{
    OrderRowLayout layout;
    OrderRowCaptions c;
    c.statusFill = 155;
    const QImage wide = render(c, layout, 584);
    EXPECT_EQ(winColorValue(shapeColour(wide, layout, 584)), 155);
    EXPECT_EQ(wide.pixelColor(layout.recStatusLeft + 5, 20), QColor(Qt::white)); // moved away
    layout.recStatusLeft = 100; // as the resize handler may set it
    const QImage moved = render(c, layout, 584);
    EXPECT_EQ(winColorValue(moved.pixelColor(100 + 200 + 5, 20)), 155);
}

// The selected order is read once as a value: the row's ids and code, the vocabulary's text for the
// hand-off and the row's own text, which is the code for an unknown status. Reading it moves
// nothing, and a row that is not there gives no order.
TEST(OrderRows, TheSelectedOrderIsReadAsOneValueWithoutMovingTheTable)
{
    MemTable t;
    fill(t, {"CREATED", "PICKED_UP", "CANCELED"});
    t.moveTo(3);
    const struct {
        int row;
        const char* orderId;
        const char* code;
        const char* text;
        const char* shown;
    } cases[] = {
        {0, "123", "CREATED", "Criado", "Criado"},
        {1, "124", "PICKED_UP", "", "PICKED_UP"},
        {2, "125", "CANCELED", "Cancelado", "Cancelado"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::optional<orders::ListedOrder> o = orders::orderAt(t, c.row);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->zoruId, QString::number(900 + c.row));
        EXPECT_EQ(o->orderId, c.orderId);
        EXPECT_EQ(o->statusCode, c.code);
        EXPECT_EQ(o->statusText, QString::fromUtf8(c.text));
        EXPECT_EQ(o->shownStatus(), QString::fromUtf8(c.shown));
        OrderRowCaptions captions;
        prepareOrderRow(captions, t, c.row + 1, false);
        EXPECT_EQ(captions.lb_Status, o->shownStatus()); // the row and the value agree
        EXPECT_EQ(t.recNo(), 3);
    }
    EXPECT_FALSE(orders::orderAt(t, -1));
    EXPECT_FALSE(orders::orderAt(t, 3));
    t.setFilter(QStringLiteral("STATUS = 'CANCELED'"));
    t.setFiltered(true);
    ASSERT_TRUE(orders::orderAt(t, 0)); // rows of the view, as the list shows them
    EXPECT_EQ(orders::orderAt(t, 0)->orderId, "125");
    EXPECT_FALSE(orders::orderAt(t, 1));
    EXPECT_FALSE(orders::orderAt(MemTable(), 0));
}

using OrderListPaint = AppFixture;

TEST_F(OrderListPaint, TheListPaintsItsRowsWithoutMovingTheTableAndKeepsTheSelectedOneInTheTemplate)
{
    create();
    ConfigDetails = "1";
    MemTable& t = dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos;
    fill(t, {"CREATED", "CANCELED", "SHIPMENT"});
    t.moveTo(3);
    const int recBefore = t.recNo();
    ControlList* list = mainWindow().cl_Pedidos();
    list->setItemCount(3);
    list->setEnabled(true);
    frmPRINCIPAL->resize(1000, 700);
    frmPRINCIPAL->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmPRINCIPAL));
    list->setItemIndex(1);
    QImage img = list->viewport()->grab().toImage();
    QTRY_COMPARE(list->itemHeight(), 65);
    img = list->viewport()->grab().toImage();
    const OrderRowLayout& l = mainWindow().orderRows().layout;
    const int w = list->viewport()->width();
    const int x = l.recStatusLeft + (w - l.anchorWidth) + l.recStatusWidth / 2;
    EXPECT_EQ(winColorValue(img.pixelColor(x, 9)), 13592846);
    EXPECT_EQ(winColorValue(img.pixelColor(x, 65 * 2 + 9)), 184050);
    // The selected row is tinted over its colour.
    EXPECT_NE(winColorValue(img.pixelColor(x, 65 + 9)), 2237183);

    EXPECT_EQ(mainWindow().orderRows().captions.lb_OrderID, "n.º 124");
    EXPECT_EQ(mainWindow().orderRows().captions.lb_Status, "Cancelado");
    // Painting leaves the table's current record where it was.
    EXPECT_EQ(t.recNo(), recBefore);
    const std::optional<orders::ListedOrder> s = orders::orderAt(t, list->itemIndex());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->zoruId, "901");
    EXPECT_EQ(s->orderId, "124");
    EXPECT_EQ(s->statusCode, "CANCELED");
    EXPECT_EQ(s->statusText, "Cancelado");

    ConfigDetails = "0";
    list->viewport()->grab();
    QTRY_COMPARE(list->itemHeight(), 42);
}

// The list is white whatever the platform's theme: under a dark palette its grey labels would
// otherwise sit on a dark ground. Enabled or not, empty or with rows.
TEST_F(OrderListPaint, TheListIsWhiteUnderADarkTheme)
{
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    for (auto role : {QPalette::Base, QPalette::Window, QPalette::AlternateBase})
        dark.setColor(role, QColor(30, 30, 30));
    QApplication::setPalette(dark);
    create();
    ControlList* list = mainWindow().cl_Pedidos();
    frmPRINCIPAL->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmPRINCIPAL));
    const struct {
        const char* name;
        bool enabled;
        int rows;
    } cases[] = {{"disabled, empty", false, 0}, {"enabled, one row", true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fill(dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos,
             c.rows ? QStringList{"CREATED"} : QStringList{});
        list->setItemCount(c.rows);
        list->setEnabled(c.enabled);
        const QImage img = list->viewport()->grab().toImage();
        // Below the rows and at the left of the first one, where no label is drawn.
        EXPECT_EQ(img.pixelColor(img.width() / 2, img.height() - 5), QColor(Qt::white));
    }
    QApplication::setPalette(before);
}
