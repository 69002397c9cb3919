// Grabs the main window with an order loaded from the simulator, at the smallest size and at a
// wide one, into <build>/screens/.
#include "app/unt_PRINCIPAL.h"
#include "data/unt_DM.h"
#include "orders/feed.h"
#include "support/app_fixture.h"
#include "support/main_window.h"
#include "support/test_hub.h"
#include "widgets/controls.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <httplib.h>

using Screens = AppFixture;

// The pictures are not compared with anything: the test fails when a set-up step fails or when a
// picture cannot be saved. What they show is left for a person to look at.
TEST_F(Screens, MainWindowWithAnOrderLoaded)
{
    create();
    // Stopped before the window is shown, so that a tick cannot run during the waits below while
    // the table is filled by hand.
    mainWindow().Timer()->stop();
    frmPRINCIPAL->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmPRINCIPAL));
    QTest::qWait(50);
    // The hub gets copies in a temporary folder, so the source orders stay as they are. The folder
    // is declared before the hub and is therefore removed after the hub is destroyed.
    QTemporaryDir orders;
    for (const char* name : {"order-full.json", "order-pickup.json"})
        QFile::copy(QStringLiteral(ZORU_TEST_DATA "/") + name, orders.filePath(name));
    QFile::copy(QStringLiteral(ZORU_SOURCE_DIR "/sim/orders/pedido-5531.json"),
                orders.filePath("pedido-5531.json"));
    zorusim::Options options;
    options.ordersDir = orders.path().toStdString();
    TestHub hub(false, options); // the orders dated as of today, the newest minutes ago

    // The list's date and time are those of each order's feed entry, as the hub dated them.
    QHash<QString, QString> dateOf;
    httplib::Client client("127.0.0.1", hub.sim().port());
    const auto feed = client.Get("/v2/orders/feed?limit=20", {{"integration-token", zorusim::kTokenPadrao}});
    ASSERT_TRUE(feed && feed->status == 200);
    // Keyed by the id as text, because the rows below look their date up with a string; toInteger
    // keeps ids wider than 32 bits exact.
    for (const QJsonValue& e : QJsonDocument::fromJson(QByteArray::fromStdString(feed->body)).array())
        dateOf.insert(QString::number(e.toObject().value(QLatin1String("id")).toInteger()),
                      e.toObject().value(QLatin1String("date")).toString());

    MemTable& t = dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos;
    orders::defineOrderListTable(t);
    const struct {
        const char* zoruId;
        const char* orderId;
        const char* status;
    } rows[] = {
        {"9101", "7101", "PAYMENT_APPROVED"}, {"8812", "5531", "CREATED"}, {"9102", "7102", "CREATED"}};
    for (const auto& r : rows) {
        const QString date = dateOf.value(QLatin1String(r.zoruId));
        // An order absent from the feed gives an empty date and ends the test here, before a row
        // without date and time reaches the pictures.
        ASSERT_FALSE(date.isEmpty()) << r.zoruId;
        t.append();
        t.setValue("ZORUID", r.zoruId);
        t.setValue("ORDERID", r.orderId);
        // Cut by position: "2024-03-05T14:30:00" gives "2024-03-05" from the first 10 characters
        // and "14:30:00" from the 8 that start at position 11.
        t.setValue("DATA", date.left(10));
        t.setValue("HORA", date.mid(11, 8));
        t.setValue("STATUS", r.status);
        t.post();
    }
    ControlList* list = mainWindow().cl_Pedidos();
    list->setItemCount(3);
    list->setEnabled(true);

    const QString dir = QStringLiteral(ZORU_BUILD_DIR "/screens");
    QDir().mkpath(dir);
    const struct {
        QSize size;
        int row;
        const char* name;
    } shots[] = {
        {{800, 600}, 0, "main-800x600-full.png"},   {{800, 600}, 1, "main-800x600-5531.png"},
        {{1600, 900}, 0, "main-1600x900-full.png"}, {{1600, 900}, 1, "main-1600x900-5531.png"},
        {{800, 600}, 2, "main-800x600-pickup.png"},
    };
    // The row differs from one shot to the next (0, 1, 0, 1, 2), so each click lands on a row
    // other than the one clicked before.
    for (const auto& s : shots) {
        frmPRINCIPAL->resize(s.size);
        QTest::qWait(100);
        // Asked for after the resize and the wait, since the place and width of a row depend on
        // the size of the list; an earlier rectangle could send the click elsewhere.
        const QRect r = list->visualRect(list->model()->index(s.row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        // Runs the event loop after the click, so that what the selection starts has time to reach
        // the window before the grab.
        QTest::qWait(200);
        // An expectation and not an assertion: one file that cannot be written is reported by name
        // and the other shots are still taken.
        EXPECT_TRUE(frmPRINCIPAL->grab().save(dir + "/" + s.name)) << s.name;
    }
}
