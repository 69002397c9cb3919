/*
 * Runs the program's order list against a local simulated hub and lets tests read back the table's
 * rows and the requests the hub received. SetUp starts the hub and points the global settings at
 * it; the refresh helpers then drive the main form, and the counters go through the hub's request
 * log.
 */
#include "support/list_fixture.h"

#include "app/unt_PRINCIPAL.h"
#include "data/unt_DM.h"
#include "settings/settings.h"
#include "support/condition_wait.h"
#include "support/main_window.h"

#include <QTcpServer>

void ListFixture::SetUp()
{
    AppFixture::SetUp();
    create();
    zorusim::Options o;
    o.ordersDir = ZORU_TEST_DATA "/list_orders";
    o.fixedDates = true; // the rows are checked against the dates in the files
    hub = std::make_unique<TestHub>(false, o);
    // Showing the main window derives the hub state from the settings: point them at the hub.
    ConfigUrl = hub->baseUrl();
    ConfigKeyApi = QString::fromLatin1(zorusim::kTokenPadrao);
    ConfigHomolog = QStringLiteral("1");
    // Comes after the three settings above, since the state is derived from them.
    settings::deriveHubState();
}

void ListFixture::TearDown()
{
    // The hub goes before the base class takes down the rest of the fixture.
    hub.reset();
    AppFixture::TearDown();
}

void ListFixture::refreshWithDetails()
{
    frmPRINCIPAL->ListaPedidos();
    // EXPECT lets the test go on after a time-out, with the failure recorded.
    EXPECT_TRUE(waitForListDetails());
}

bool ListFixture::waitForListDetails()
{
    // A main form that no longer exists counts as finished, and the check keeps mainWindow() from
    // dereferencing null.
    return waitUntil([] { return !frmPRINCIPAL || !mainWindow().listDetailsReading(); }, 70000);
}

QStringList ListFixture::rows()
{
    MemTable& t = dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos;
    QStringList out;
    if (!t.isOpen())
        return out;
    // Walks the table's own cursor, which is left past the last row.
    for (t.first(); !t.eof(); t.next()) {
        QStringList values;
        for (const char* f :
             {"ZORUID", "ORDERID", "DATA", "HORA", "STATUS", "CODIGOZORU", "TOTALLISTA", "MARKETPLACE"})
            values << t.value(QLatin1String(f));
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

int ListFixture::cancelledRows()
{
    return dm_Velcarion_Zoru->FDMemTable_ItensCancelados.recordCount();
}

int ListFixture::feedReads() const
{
    int n = 0;
    // rfind with position 0 is a prefix test, and its bool adds 0 or 1. A GET of
    // "/v2/orders/feed?x" counts here, one of "/v2/orders/7001" in orderReads.
    for (const zorusim::Request& r : hub->sim().requests())
        n += r.method == "GET" && r.target.rfind("/v2/orders/feed", 0) == 0;
    return n;
}

int ListFixture::orderReads() const
{
    int n = 0;
    // Every GET outside the feed counts as an order read, whatever its path.
    for (const zorusim::Request& r : hub->sim().requests())
        n += r.method == "GET" && r.target.rfind("/v2/orders/feed", 0) != 0;
    return n;
}

void ListFixture::serveFeed(const QString& json)
{
    hub->sim().setFeedBody(json.toStdString());
}

QString deadHubUrl()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    // The system picked this free port; it must be read before close(), after which serverPort()
    // returns 0.
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("http://127.0.0.1:%1/v2/orders/").arg(port);
}
