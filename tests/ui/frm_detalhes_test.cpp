/*
 * Drives the real main window against a simulated hub over plain HTTP and checks what selecting an
 * order does: the list sends a read, and its answer fills the detail and item tables, the panel
 * labels and the item list. The order tests put rows in the list by hand, act through the list or
 * its click handler, then compare the requests the simulator logged, the global tables and the
 * labels. Request counts run on through a test, so the expected numbers are totals. The last test
 * leaves orders aside and compares the window's geometry with the computed layout.
 */
#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "data/unt_DM.h"
#include "hub/hub_http.h"
#include "hub/hub_state.h"
#include "orders/feed.h"
#include "support/app_fixture.h"
#include "support/condition_wait.h"
#include "support/main_window.h"
#include "support/test_hub.h"
#include "ui/order_row_template.h"
#include "ui/resize_layout.h"
#include "widgets/controls.h"
#include "widgets/unt_ATENCAO.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Compared whole, so the line break and the blank after it count too. Both an HTTP 500 and an
// oversized answer are expected to end in this text.
const QString kOffline =
    QStringLiteral("Servidor Zoru temporariamente off-line,\r\n tente novamente mais tarde");

// The main window shown with a simulator serving the fixture orders 7101 (full) and 7102 (pick-up).
class DetailsWindowTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        showMainWindow();
        // The simulator serves copies, so a test can add order files to the folder without
        // touching the shared test data.
        for (const char* name : {"order-full.json", "order-pickup.json"})
            QFile::copy(QStringLiteral(ZORU_TEST_DATA "/") + name, orders.filePath(name));
        zorusim::Options options;
        options.ordersDir = orders.path().toStdString();
        options.fixedDates = true; // "Pedido Realizado em" is checked against the file's date
        hub = std::make_unique<TestHub>(false, options);
    }
    void TearDown() override
    {
        // The hub goes before the base class tears down: its destructor still has to drop the
        // client's connections and stop the simulator.
        hub.reset();
        AppFixture::TearDown();
    }

    // What the list rebuild would leave: one row per order id, and the row count.
    void fillList(const QStringList& orderIds)
    {
        MemTable& t = dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos;
        orders::defineOrderListTable(t);
        int id = 9000;
        for (const QString& orderId : orderIds) {
            t.append();
            // These ids run 9001, 9002 and so on, apart from ORDERID, which is the number the
            // simulator's orders are known by.
            t.setValue("ZORUID", QString::number(++id));
            t.setValue("ORDERID", orderId);
            t.setValue("STATUS", "CREATED");
            t.post();
        }
        // Passing through zero makes the next call a real change of count even when the new list
        // is as long as the old one.
        mainWindow().cl_Pedidos()->setItemCount(0);
        mainWindow().cl_Pedidos()->setItemCount(orderIds.size());
        mainWindow().cl_Pedidos()->setEnabled(true);
    }

    // Paints the item list once its rows are laid out.
    void paintItems()
    {
        mainWindow().cl_Itens()->doItemsLayout();
        // grab() renders the widget before it returns, so the row template holds the captions of
        // this paint and not of an earlier one.
        mainWindow().cl_Itens()->grab();
    }

    void clickRow(int row)
    {
        ControlList* list = mainWindow().cl_Pedidos();
        // visualRect() answers in viewport coordinates, which is why the click goes to the
        // viewport and not to the list itself.
        const QRect r = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }

    int orderReads() const
    {
        // Counts GET requests whose target has no "feed" in it, from the start of the current hub.
        // A test that builds a new hub starts again from zero.
        int n = 0;
        for (const zorusim::Request& r : hub->sim().requests())
            if (r.method == "GET" && r.target.find("feed") == std::string::npos)
                ++n;
        return n;
    }

    QString detail(const char* field) const
    {
        return dm_Velcarion_Zoru->FDMemTableJson_Detalhes_Pedido.value(field);
    }

    // Declared before hub, so the folder is destroyed after the simulator that serves from it.
    QTemporaryDir orders;
    std::unique_ptr<TestHub> hub;
};

} // namespace

TEST_F(DetailsWindowTest, AClickLoadsTheSelectedOrderIntoTablesPanelAndItems)
{
    // The ids are in reverse order, so row 1 must give 7101; a load that took the first row or the
    // lowest id would show up here.
    fillList({"7102", "7101"});
    clickRow(1);

    EXPECT_EQ(orderReads(), 1);
    EXPECT_EQ(OrderIdAtual, "7101");
    EXPECT_EQ(detail("CODIGO"), "LOJ-2024-000007101");
    EXPECT_EQ(detail("TOTAL"), "R$ 10.000,00");
    const MainWindowProbe f = mainWindow();
    EXPECT_EQ(f.lb_PEDIDO()->text(), "LOJ-2024-000007101 | Loja Online");
    EXPECT_EQ(f.lb_PEDIDO()->width(), 1000);
    EXPECT_EQ(f.lb_PedidoRealizadoEM()->text(), "Pedido Realizado em 05/03/2024 ás 17:30:00");
    EXPECT_EQ(f.lb_Nome()->text(), "Ana ? Souza");
    EXPECT_EQ(f.lb_Endereco()->text(), "Rua das Flores, 123 - Centro");
    EXPECT_EQ(f.lb_CidadeUFCep()->text(), "São Paulo - Sã | CEP: 01310-100");
    EXPECT_EQ(f.lb_ValorPedido()->text(), " + Valor do Pedido: R$ 1.234,50");
    EXPECT_EQ(f.lb_TaxaAdicional()->text(), " + Taxa Adicional:    R$ 1.000,00");
    EXPECT_EQ(f.lb_TOTAL()->text(), " TOTAL:          R$ 10.000,00");
    // The load has finished by the time the click returns, so the guard must already be released.
    EXPECT_FALSE(BusyGuard::active());

    MemTable& itens = dm_Velcarion_Zoru->FDMemTableJson_Itens;
    ASSERT_EQ(itens.recordCount(), 3);
    ASSERT_EQ(f.cl_Itens()->itemCount(), 3);
    // Painting the item list prepares each row from its record; the last one painted stays.
    paintItems();
    EXPECT_EQ(f.itemRow().lb_DescricaoItem.caption, "Termômetro digital ? clínico");
    EXPECT_EQ(f.itemRow().lb_ValorItem.caption, "R$ 1.234,50");
    // The line shows the unit price, while the value above is quantity times price: 2 x 617,25 =
    // 1.234,50.
    EXPECT_EQ(f.itemRow().lb_DetalhesItem.caption, "EAN: ABC-1 | 2x | R$ 617,25 | Desc: R$ 1.234,50");

    // Another row, another order: the Vupt Market rule applies to its item.
    clickRow(0);
    EXPECT_EQ(orderReads(), 2);
    EXPECT_EQ(f.lb_PEDIDO()->text(), "VPT-7102 | Vupt Market");
    EXPECT_EQ(f.lb_Endereco()->text(), "Retirada no Local, 0 - Retirada no Local");
    ASSERT_EQ(f.cl_Itens()->itemCount(), 1);
    paintItems();
    EXPECT_EQ(f.itemRow().lb_DetalhesItem.caption, "EAN: 789 | 3x | R$ 2,50 | Desc: R$ 0,00");
    EXPECT_TRUE(closer->attentionMessages.isEmpty());
}

TEST_F(DetailsWindowTest, AFailedReadTellsTheOperatorAndKeepsThePreviousOrder)
{
    fillList({"7101", "7102"});
    clickRow(0);
    ASSERT_EQ(detail("CODIGO"), "LOJ-2024-000007101");

    // From here the simulator answers order reads with HTTP 500, until the status is set back to 0
    // below.
    hub->sim().setOrderStatus(500);
    clickRow(1);
    EXPECT_EQ(closer->attentionMessages, QStringList{kOffline});
    // A failed read leaves a mixed state on purpose of this check: the current id has moved on to
    // 7102, the tables and labels still hold 7101, and the item list shows no rows although its
    // table keeps three records.
    EXPECT_EQ(OrderIdAtual, "7102");
    EXPECT_EQ(detail("CODIGO"), "LOJ-2024-000007101");
    EXPECT_EQ(dm_Velcarion_Zoru->FDMemTableJson_Itens.recordCount(), 3);
    EXPECT_EQ(mainWindow().lb_Nome()->text(), "Ana ? Souza");
    EXPECT_EQ(mainWindow().cl_Itens()->itemCount(), 0);
    EXPECT_FALSE(BusyGuard::active());

    // The hub back: the same click loads.
    hub->sim().setOrderStatus(0);
    clickRow(1);
    EXPECT_EQ(detail("CODIGO"), "VPT-7102");
    // The messages add up over the test, so a count still at 1 means the second click raised none.
    EXPECT_EQ(closer->attentionMessages.size(), 1);
}

TEST_F(DetailsWindowTest, AnAnswerWithoutAnOrderShowsTheEmptyOrder)
{
    // No order file has this id. The simulator's answer then carries no order, which counts as a
    // successful read and raises no message.
    fillList({"424242"});
    clickRow(0);
    EXPECT_TRUE(closer->attentionMessages.isEmpty());
    const MainWindowProbe f = mainWindow();
    // 30/12/1899 is day zero of the Delphi date type, so it stands for a date that was never set.
    EXPECT_EQ(f.lb_PedidoRealizadoEM()->text(), "Pedido Realizado em 30/12/1899 ás 00:00:00");
    EXPECT_EQ(f.lb_Endereco()->text(), "Retirada no Local, 0 - Retirada no Local");
    EXPECT_EQ(f.lb_CidadeUFCep()->text(), "Retirada no Local - XX | CEP: 00000-000");
    EXPECT_EQ(f.lb_TOTAL()->text(), " TOTAL:          R$ 0,00");
    EXPECT_EQ(f.cl_Itens()->itemCount(), 0);
}

// A large order (read away from the window's thread) loads like a small one; an answer beyond
// the size limit is a failed read.
TEST_F(DetailsWindowTest, ALargeOrderLoadsWholeAndOneBeyondTheLimitIsAFailedRead)
{
    QFile file(QStringLiteral(ZORU_TEST_DATA "/order-full.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject order = QJsonDocument::fromJson(file.readAll()).object().value("order").toObject();
    const QJsonArray items = order.value("items").toArray();
    QJsonArray many;
    // The size is checked between whole passes, so the items stay in complete sets: three items a
    // pass reach 3000 after 1000 passes. The file must hold at least one item, or the loop would
    // not end.
    while (many.size() < 3000)
        for (const QJsonValue& item : items)
            many.append(item);
    order["items"] = many;
    const QByteArray big = QJsonDocument(order).toJson(QJsonDocument::Indented);
    // Makes sure the document really is a large one; with a smaller body the test would pass
    // without trying the large path.
    ASSERT_GT(big.size(), 1000 * 1000);
    hub->sim().setOrderBodyFor("7101", big.toStdString());
    // One byte more than the limit, made of blanks.
    hub->sim().setOrderBodyFor("7102", std::string(size_t(hubhttp::kMaxAnswerBytes) + 1, ' '));

    fillList({"7101", "7102"});
    clickRow(0);
    EXPECT_TRUE(closer->attentionMessages.isEmpty());
    EXPECT_EQ(detail("CODIGO"), "LOJ-2024-000007101");
    EXPECT_EQ(mainWindow().lb_TOTAL()->text(), " TOTAL:          R$ 10.000,00");
    EXPECT_EQ(dm_Velcarion_Zoru->FDMemTableJson_Itens.recordCount(), many.size());
    EXPECT_EQ(mainWindow().cl_Itens()->itemCount(), many.size());

    clickRow(1);
    EXPECT_EQ(closer->attentionMessages, QStringList{kOffline});
    // The oversized answer is dropped as a whole: the large order loaded before it stays in the
    // table.
    EXPECT_EQ(detail("CODIGO"), "LOJ-2024-000007101");
    EXPECT_FALSE(BusyGuard::active());
}

TEST_F(DetailsWindowTest, ArrowKeysReloadOtherListKeysDoNot)
{
    // The first and last rows are the same order on purpose of the End key below: the selection
    // can move to row 2 while the loaded details still match it.
    fillList({"7101", "7102", "7101"});
    clickRow(0);
    ASSERT_EQ(orderReads(), 1);
    ControlList* list = mainWindow().cl_Pedidos();

    // keyClick() sends a press and a release, and the pair must cost one read: the total goes from
    // 1 to 2.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->itemIndex(), 1);
    EXPECT_EQ(orderReads(), 2);
    EXPECT_EQ(detail("CODIGO"), "VPT-7102");

    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(orderReads(), 3);
    EXPECT_EQ(detail("CODIGO"), "LOJ-2024-000007101");
    QTest::keyClick(list, Qt::Key_Up); // on the first row: the same order again
    EXPECT_EQ(orderReads(), 4);

    // A held arrow repeats its presses; only its one real release loads.
    for (int i = 0; i < 3; ++i) {
        // The last argument marks the release as an auto-repeat, the kind sent while a key is held
        // down.
        QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(list, &repeat);
    }
    EXPECT_EQ(orderReads(), 4);

    for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End, Qt::Key_Right}) {
        QTest::keyClick(list, key);
        EXPECT_EQ(orderReads(), 4) << key;
    }
    // End moved the selection to the last row and Right left it there, so the keys did act on the
    // list; they just caused no read.
    EXPECT_EQ(list->itemIndex(), 2);
    EXPECT_EQ(detail("CODIGO"), "LOJ-2024-000007101");
    EXPECT_EQ(mainWindow().cl_Itens()->itemCount(), 3);

    // A list of one order does not reload on the arrows.
    fillList({"7102"});
    // Selecting a row from code sends no read either, as the total still stands at 4 after it.
    list->setItemIndex(0);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(orderReads(), 4);
}

TEST_F(DetailsWindowTest, ALoadAskedForDuringAnotherOperationRunsOnceAfterIt)
{
    fillList({"7101", "7102"});
    // Selects 7102 without a click, so the reads counted below can come from the two handler calls
    // alone.
    mainWindow().cl_Pedidos()->setItemIndex(1);
    bool settled = false;
    {
        BusyGuard refreshInFlight;
        frmPRINCIPAL->cl_PedidosClick();
        frmPRINCIPAL->cl_PedidosClick();
        // Gives a queued load the chance to run too early; with the guard held, none may.
        QCoreApplication::processEvents();
        EXPECT_EQ(orderReads(), 0);
        // Asked for after the loads: runs once they have all run.
        BusyGuard::whenIdle([&settled] { settled = true; });
    }
    // The loads run after the guard's scope ends, so the test has to wait. The callback was queued
    // behind them, which makes the count read next a final one.
    ASSERT_TRUE(waitUntil([&] { return settled; }));
    EXPECT_EQ(orderReads(), 1);
    EXPECT_EQ(detail("CODIGO"), "VPT-7102");
}

// Texts from the hub show as they are: a name, an address or a code with markup in it is never
// rendered as rich text.
TEST_F(DetailsWindowTest, HubTextsShowAsPlainText)
{
    QFile in(QStringLiteral(ZORU_TEST_DATA "/order-pickup.json"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray doc = in.readAll();
    // The order of the replacements matters: the first turns VPT-7102 into VPT-7103, and the third
    // looks for that new text. The new numbers also keep this order apart from order-pickup.json,
    // which stays in the same folder.
    doc.replace("7102", "7103")
        .replace("9102", "9103")
        .replace("\"VPT-7103\"", "\"<b>VPT</b>\"")
        .replace("\"Carlos Lima\"", "\"<h1>Carlos</h1> <img src='x.png'>\"")
        .replace("\"address\": {}",
                 "\"address\": {\"street\": \"<a href='http://x'>Rua</a>\", \"city\": \"<i>Lins</i>\"}");
    QFile out(orders.filePath("order-markup.json"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(doc);
    // Closing flushes the file, so it is complete before the new simulator is given the folder.
    out.close();
    zorusim::Options options;
    options.ordersDir = orders.path().toStdString();
    options.fixedDates = true;
    // The new hub is built before the old one is destroyed. That works because the destructor
    // doesn't assign the address and key globals, which keep pointing at the new hub.
    hub = std::make_unique<TestHub>(false, options);

    fillList({"7103"});
    clickRow(0);
    ASSERT_EQ(detail("CODIGO"), "<b>VPT</b>");
    const MainWindowProbe f = mainWindow();
    EXPECT_EQ(f.lb_Nome()->text(), "<h1>Carlos</h1> <img src='x.png'>");
    // text() returns the markup unchanged whatever the label does with it, so the format is
    // checked as well. A QLabel left on its default, AutoText, would render these tags.
    for (QLabel* l : {f.lb_PEDIDO(), f.lb_PedidoRealizadoEM(), f.lb_Nome(), f.lb_Endereco(),
                      f.lb_CidadeUFCep(), f.lb_ValorPedido(), f.lb_TOTAL(), f.lb_Pendentes()})
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();
    // A hub error reaches the operator in the attention dialog, as plain text too.
    EXPECT_EQ(frmATENCAO->lb_AtencaoMessagem->textFormat(), Qt::PlainText);
}

TEST_F(DetailsWindowTest, ResizeAppliesTheLayoutToTheWindow)
{
    const MainWindowProbe f = mainWindow();
    for (QSize size : {QSize(1600, 900), QSize(801, 600), QSize(803, 600)}) {
        frmPRINCIPAL->resize(size);
        // The window system's answer to the resize is an event of its own.
        QCoreApplication::processEvents();
        // The input is measured on the window after the resize and not taken from the requested
        // size, so both sides follow the size the window really got. The test covers how the
        // layout is applied; the numbers themselves come from computeResizeLayout().
        ResizeInput in;
        in.outerWidth = frmPRINCIPAL->frameGeometry().width();
        in.clientWidth = frmPRINCIPAL->width();
        const ResizeLayout l = computeResizeLayout(in);
        EXPECT_EQ(f.panel_DETAILS()->width(), l.detailsWidth) << size.width();
        EXPECT_EQ(f.panel_TOP_RIGHT()->width(), l.detailsWidth);
        EXPECT_EQ(f.panel_FOOTER_RIGHT()->width(), l.detailsWidth);
        EXPECT_EQ(f.cl_Pedidos()->width(), l.listWidth);
        EXPECT_EQ(f.cl_Itens()->width(), l.detailsWidth);
        EXPECT_EQ(f.lb_Titulo_DataHora()->x(), l.tituloDataHoraLeft);
        EXPECT_EQ(f.spBTNConfig()->x(), l.configLeft);
        EXPECT_EQ(f.lb_TOTAL()->font().pointSize(), l.totalPt);
        EXPECT_EQ(f.lb_Nome()->font().pointSize(), l.topLabelsPt);
        EXPECT_TRUE(f.lb_Nome()->font().bold());
        EXPECT_EQ(f.lb_PEDIDO()->font().pointSize(), l.pedidoPt);
        EXPECT_EQ(f.itemRow().lb_ValorItem.font.pointSize(), l.itemRow.valorPt);
        EXPECT_EQ(f.line_Titulo()->width(), l.lineTituloWidth);
        EXPECT_EQ(f.orderRows().layout.lbDataLeft, l.orderRow.dataLeft);
        EXPECT_EQ(f.orderRows().layout.statusFont.pointSize(), l.orderRow.statusPt);
    }
}
