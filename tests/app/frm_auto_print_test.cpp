// Printing each new pending order by itself: once per order at this workstation, also across a
// restart, without touching what the operator has loaded, and one word per printer failure period.
#include "app/application.h"
#include "app/qt_platform.h"
#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "common/paths.h"
#include "data/unt_DM.h"
#include "hub/hub_state.h"
#include "orders/feed.h"
#include "pharmacy/printed_orders.h"
#include "pos/print_job.h"
#include "pos/printout.h"
#include "settings/settings.h"
#include "support/app_fixture.h"
#include "support/condition_wait.h"
#include "support/main_window.h"
#include "support/pdf_text.h"
#include "support/test_hub.h"
#include "widgets/controls.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

namespace {

QString entry(int id, int order, const char* status)
{
    return QStringLiteral(R"({"id":%1,"order_id":%2,"date":"2024-03-05T14:%3:00.000Z","status":"%4"})")
        .arg(id)
        .arg(order)
        .arg(id % 60, 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(status));
}

QString feed(const QStringList& entries)
{
    return QLatin1Char('[') + entries.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

// The program with "autoimprimir=1" in its settings file, against the simulator's sample orders.
class AutoPrint : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        QFile ini(settingsFilePath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[zoruconfig]\r\nautoimprimir=1\r\ndetails=0\r\n");
        ini.close();
        start();
    }

    void start()
    {
        create();
        ASSERT_EQ(ConfigAutoImprimir, QStringLiteral("1"));
        ConfigUrl = hub.baseUrl();
        ConfigKeyApi = QString::fromLatin1(zorusim::kTokenPadrao);
        ConfigHomolog = QStringLiteral("1");
        settings::deriveHubState();
    }

    void restart()
    {
        destroyWindows();
        start();
    }

    // One refresh, and whatever it left to run once it has ended (the printing among it).
    void refreshAndSettle()
    {
        {
            BusyGuard outer;
            frmPRINCIPAL->ListaPedidos();
        }
        settleAfterOperations();
    }

    static QStringList pendingOrderIds()
    {
        QStringList ids;
        for (const auto& row : orders::pendingRows(dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos))
            if (!ids.contains(row.orderId))
                ids << row.orderId;
        return ids;
    }

    // What the "Imprimir Pedido" button prints for the order once the operator has loaded it.
    QStringList printedByHand(const QString& orderId)
    {
        const int before = int(rec.prints.size());
        MemTable& list = dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos;
        for (int row = 1; list.moveTo(row); ++row)
            if (list.value(QStringLiteral("ORDERID")) == orderId) {
                mainWindow().cl_Pedidos()->setItemIndex(row - 1);
                break;
            }
        frmPRINCIPAL->cl_PedidosClick();
        frmPRINCIPAL->SpBTN_ImprimirClick();
        return int(rec.prints.size()) > before ? rec.prints.last() : QStringList();
    }

    TestHub hub;
};

TEST_F(AutoPrint, EachPendingOrderPrintsOnceWithoutTouchingTheOperatorsOrder)
{
    // Pending in each of the three statuses (one written in small letters, one order listed
    // twice), and two that are not.
    hub.sim().setFeedBody(
        feed({entry(1, 5531, "CREATED"), entry(2, 5537, "INVOICED"), entry(3, 5534, "PAYMENT_APPROVED"),
              entry(4, 5536, "confirmed"), entry(5, 5541, "DELIVERED"), entry(6, 5531, "CREATED")})
            .toStdString());
    mainWindow().cb_Filtro()->setCurrentText(QStringLiteral("Todos"));
    ConfigAutoImprimir = QStringLiteral("0"); // while the operator's order is loaded
    frmPRINCIPAL->ListaPedidos();
    // The operator has an order loaded that is not pending.
    const QStringList byHand = printedByHand(QStringLiteral("5537"));
    ASSERT_FALSE(byHand.isEmpty());
    rec.prints.clear();
    const QString loadedName = mainWindow().lb_Nome()->text();
    const int selectedRow = mainWindow().cl_Pedidos()->itemIndex();
    ConfigAutoImprimir = QStringLiteral("1");

    refreshAndSettle();
    ASSERT_EQ(rec.prints.size(), 3);
    EXPECT_EQ(mainWindow().loadedOrderId(), QStringLiteral("5537"));
    EXPECT_EQ(mainWindow().lb_Nome()->text(), loadedName);
    EXPECT_EQ(mainWindow().cl_Pedidos()->itemIndex(), selectedRow);
    EXPECT_TRUE(closer->attentionMessages.isEmpty()) << closer->attentionMessages.join('|').toStdString();

    // Each printout is what the button prints for that order, the clock line aside; the button's,
    // coming second, says so in one last line.
    const QStringList printedIds{QStringLiteral("5531"), QStringLiteral("5534"), QStringLiteral("5536")};
    const QList<QStringList> autoPrinted = rec.prints;
    rec.prints.clear();
    for (int i = 0; i < printedIds.size(); ++i) {
        SCOPED_TRACE(printedIds[i].toStdString());
        QStringList expected = printedByHand(printedIds[i]);
        QStringList got = autoPrinted[i];
        ASSERT_GT(expected.size(), 20);
        ASSERT_EQ(got.size() + 1, expected.size());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^2ª VIA - impresso antes em %1 às \\d\\d:\\d\\d$")
                                           .arg(QRegularExpression::escape(ConfigEstacao)))
                        .match(expected.last())
                        .hasMatch())
            << expected.last().toStdString();
        expected.removeLast();
        got.removeAt(3);
        expected.removeAt(3);
        EXPECT_EQ(got, expected);
    }

    // Listed again, and after a restart in the same folder: nothing more.
    rec.prints.clear();
    refreshAndSettle();
    restart();
    refreshAndSettle();
    EXPECT_TRUE(rec.prints.isEmpty());
    pos::PrintedOrders kept;
    ASSERT_TRUE(kept.load());
    for (const QString& id : printedIds)
        EXPECT_TRUE(kept.contains(id)) << id.toStdString();

    // A new pending order prints at the refresh that first lists it.
    hub.sim().setFeedBody(
        feed({entry(1, 5531, "CREATED"), entry(7, 5546, "PAYMENT_APPROVED")}).toStdString());
    refreshAndSettle();
    EXPECT_EQ(rec.prints.size(), 1);
}

TEST_F(AutoPrint, ARefusingPrinterIsToldOnceAndItsOrdersWaitForTheNextRefresh)
{
    hub.sim().setFeedBody(
        feed({entry(1, 5531, "CREATED"), entry(2, 5534, "PAYMENT_APPROVED")}).toStdString());
    rec.failPrint = true;
    for (int i = 0; i < 3; ++i)
        refreshAndSettle();
    ASSERT_EQ(closer->attentionMessages.size(), 1);
    EXPECT_TRUE(
        closer->attentionMessages[0].startsWith(QStringLiteral("A IMPRESSÃO AUTOMÁTICA DO PEDIDO Nº 553")) &&
        closer->attentionMessages[0].contains(QStringLiteral("FALHOU:\rNENHUMA IMPRESSORA PADRÃO")))
        << closer->attentionMessages[0].toStdString();
    pos::PrintedOrders kept;
    ASSERT_TRUE(kept.load());
    EXPECT_FALSE(kept.contains(QStringLiteral("5531")));
    EXPECT_FALSE(kept.contains(QStringLiteral("5534")));

    // The printer works again: both print at the next refresh, once.
    rec.failPrint = false;
    refreshAndSettle();
    refreshAndSettle();
    EXPECT_EQ(rec.prints.size(), 2);
    EXPECT_EQ(closer->attentionMessages.size(), 1);

    // A new failure period is told again.
    rec.failPrint = true;
    hub.sim().setFeedBody(feed({entry(3, 5546, "CREATED")}).toStdString());
    refreshAndSettle();
    EXPECT_EQ(closer->attentionMessages.size(), 2);
}

// A printer that never comes back holds neither the window nor the gate past its bound: the
// printout is left to finish on its own thread (recorded as printed: it may still come out), the
// other orders wait for the next refresh, and the operator is told once for the whole period.
TEST_F(AutoPrint, APrinterThatNeverComesBackIsLeftAfterItsBoundAndToldOnce)
{
    hub.sim().setFeedBody(
        feed({entry(1, 5531, "CREATED"), entry(2, 5534, "PAYMENT_APPROVED")}).toStdString());
    pos::setPrintBound(std::chrono::milliseconds(200));
    auto restore = qScopeGuard([] { pos::setPrintBound(std::chrono::seconds(30)); });
    rec.holdPrints();
    for (int i = 0; i < 3; ++i) {
        refreshAndSettle();
        EXPECT_FALSE(BusyGuard::active());
    }
    ASSERT_EQ(closer->attentionMessages.size(), 1);
    EXPECT_EQ(closer->attentionMessages[0],
              QStringLiteral("A IMPRESSÃO DO PEDIDO Nº 5531\rNÃO TERMINOU EM 0 SEGUNDOS.\rELA SEGUE SOZINHA: "
                             "CONFIRA\rSE SAIU NA IMPRESSORA!!!"));
    pos::PrintedOrders kept;
    ASSERT_TRUE(kept.load());
    EXPECT_TRUE(kept.contains(QStringLiteral("5531")));
    EXPECT_TRUE(kept.contains(QStringLiteral("5534")));
    // Each order went to the printer once, and both come out when it answers.
    rec.releasePrints();
    EXPECT_EQ(rec.prints.size(), 2);
}

TEST_F(AutoPrint, OffMeansNothingIsPrintedAndARecordThatCannotBeReadStopsIt)
{
    hub.sim().setFeedBody(feed({entry(1, 5531, "CREATED")}).toStdString());
    ConfigAutoImprimir = QStringLiteral("0");
    refreshAndSettle();
    EXPECT_TRUE(rec.prints.isEmpty());

    // A record that is there but cannot be read: nothing printed (who knows what was), the file
    // left as it is, and the operator told.
    ConfigAutoImprimir = QStringLiteral("1");
    pos::PrintedOrders kept;
    QDir().mkpath(kept.path()); // a folder where the file should be
    refreshAndSettle();
    refreshAndSettle();
    EXPECT_TRUE(rec.prints.isEmpty());
    ASSERT_EQ(closer->attentionMessages.size(), 1);
    EXPECT_TRUE(closer->attentionMessages[0].startsWith(
        QStringLiteral("NÃO FOI POSSÍVEL LER O ARQUIVO DE PEDIDOS IMPRESSOS")));
    EXPECT_TRUE(QFileInfo(kept.path()).isDir());
}

// The sample orders on the real default printer (a cups-pdf printer in the tests), read back
// from the PDFs.
TEST_F(AutoPrint, OnTheRealPrinterEachPendingOrderIsOnePdf)
{
    const QString folder = qEnvironmentVariable("ZORU_TEST_PDF_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZORU_TEST_PDF_DIR not set: no test printer";
    LimiteFeed = ConfigOrderList = QStringLiteral("8");
    ConfigAutoImprimir = QStringLiteral("0"); // while the expected printouts are made by hand
    // The clock caption opens every printout: it marks this test's PDFs among other tests' jobs.
    const QString marker = QStringLiteral("AUTO%1").arg(QDateTime::currentMSecsSinceEpoch());
    frmPRINCIPAL->ListaPedidos();
    const QStringList ids = pendingOrderIds();
    ASSERT_GE(ids.size(), 2);
    QStringList expected;
    for (const QString& id : ids) {
        // "Pedido Realizado em ..." and the customer of that order.
        const QStringList lines = printedByHand(id);
        expected << lines.value(5).simplified() + QLatin1Char('|') + lines.value(6).simplified();
    }
    rec.prints.clear();
    ConfigAutoImprimir = QStringLiteral("1");

    const PdfFolder pdfs(folder);
    QtPlatform real;
    setPlatform(&real);
    mainWindow().lb_DataHora()->setText(marker);
    refreshAndSettle();
    setPlatform(&rec);
    EXPECT_TRUE(closer->attentionMessages.isEmpty()) << closer->attentionMessages.join('|').toStdString();

    QStringList texts;
    ASSERT_TRUE(waitUntil([&] { return (texts = pdfs.newTextsWith(marker)).size() >= ids.size(); }, 90000))
        << texts.size() << " of " << ids.size();
    QStringList found;
    for (const QString& text : texts)
        for (const QString& key : expected)
            if (text.simplified().contains(key.section(QLatin1Char('|'), 0, 0)) &&
                text.simplified().contains(key.section(QLatin1Char('|'), 1)))
                found << key;
    found.sort();
    expected.sort();
    EXPECT_EQ(found, expected);

    // Restarted in the same folder: nothing more goes to the printer.
    restart();
    LimiteFeed = ConfigOrderList = QStringLiteral("8");
    refreshAndSettle();
    EXPECT_TRUE(rec.prints.isEmpty());
}
