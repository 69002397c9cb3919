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
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using Screens = AppFixture;

TEST_F(Screens, MainWindowWithAnOrderLoaded)
{
    create();
    mainWindow().Timer()->stop();
    frmPRINCIPAL->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmPRINCIPAL));
    QTest::qWait(50);
    QTemporaryDir orders;
    for (const char* name : {"order-full.json", "order-pickup.json"})
        QFile::copy(QStringLiteral(ZORU_TEST_DATA "/") + name, orders.filePath(name));
    QFile::copy(QStringLiteral(ZORU_SOURCE_DIR "/sim/orders/pedido-5531.json"),
                orders.filePath("pedido-5531.json"));
    zorusim::Options options;
    options.ordersDir = orders.path().toStdString();
    TestHub hub(false, options);

    MemTable& t = dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos;
    orders::defineOrderListTable(t);
    const struct {
        const char* zoruId;
        const char* orderId;
        const char* data;
        const char* hora;
        const char* status;
    } rows[] = {{"9101", "7101", "2024-03-05", "17:30:00", "PAYMENT_APPROVED"},
                {"8812", "5531", "2024-03-05", "08:17:00", "CREATED"},
                {"9102", "7102", "2025-01-01", "02:59:59", "CREATED"}};
    for (const auto& r : rows) {
        t.append();
        t.setValue("ZORUID", r.zoruId);
        t.setValue("ORDERID", r.orderId);
        t.setValue("DATA", r.data);
        t.setValue("HORA", r.hora);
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
    for (const auto& s : shots) {
        frmPRINCIPAL->resize(s.size);
        QTest::qWait(100);
        const QRect r = list->visualRect(list->model()->index(s.row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::qWait(200);
        EXPECT_TRUE(frmPRINCIPAL->grab().save(dir + "/" + s.name)) << s.name;
    }
}
