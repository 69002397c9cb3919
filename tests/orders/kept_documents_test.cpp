// The list's order documents kept between refreshes, as the hub sees it: which orders a refresh
// reads, and that the list is the one a refresh reading every order would show.
#include "support/list_fixture.h"

#include "common/busy.h"
#include "support/condition_wait.h"

#include "app/unt_PRINCIPAL.h"
#include "common/clock.h"
#include "data/memtable.h"
#include "data/unt_DM.h"
#include "hub/ZoruUNT.h"
#include "settings/settings.h"
#include "support/main_window.h"
#include "ui/order_row.h"
#include "widgets/controls.h"

#include <QComboBox>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <algorithm>

namespace {

// The order ids read since the last look, sorted (the reads of one refresh go out at once).
class ReadLog {
public:
    explicit ReadLog(zorusim::Simulator& sim) : m_sim(sim) {}
    QStringList ordersReadSinceLastLook()
    {
        const std::vector<zorusim::Request> all = m_sim.requests();
        QStringList ids;
        for (size_t i = m_seen; i < all.size(); ++i)
            if (all[i].method == "GET" && all[i].target.rfind("/v2/orders/feed", 0) != 0)
                ids << QString::fromStdString(all[i].target).section('/', 3);
        m_seen = all.size();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

private:
    zorusim::Simulator& m_sim;
    size_t m_seen = 0;
};

// Each row of a list table as the list paints it: the table's texts, then the row's captions and
// status colour.
QStringList painted(const MemTable& list)
{
    QStringList out;
    for (int rec = 1; rec <= list.recordCount(); ++rec) {
        OrderRowCaptions c;
        prepareOrderRow(c, list, rec, true);
        QStringList values;
        for (const char* f : {"ZORUID", "ORDERID", "STATUS", "CODIGOZORU", "TOTALLISTA", "MARKETPLACE"})
            values << list.valueAt(rec, QLatin1String(f));
        values << c.lb_OrderID << c.lb_CodigoZoru << c.lb_Marketplace << c.lb_ListaValor << c.lb_Status
               << QString::number(c.statusFill);
        out << values.join('|');
    }
    return out;
}

QString toolTipOfRow(int row)
{
    ControlList* l = mainWindow().cl_Pedidos();
    return l->model()->index(row, 0).data(Qt::ToolTipRole).toString();
}

int rowOfOrder(const QString& orderId)
{
    const MemTable& t = dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos;
    for (int rec = 1; rec <= t.recordCount(); ++rec)
        if (t.valueAt(rec, QStringLiteral("ORDERID")) == orderId)
            return rec - 1;
    return -1;
}

QString detailsOfOrder(const QString& orderId)
{
    const int row = rowOfOrder(orderId);
    if (row < 0)
        return QStringLiteral("(not listed)");
    const MemTable& t = dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos;
    return QStringList{t.valueAt(row + 1, QStringLiteral("CODIGOZORU")),
                       t.valueAt(row + 1, QStringLiteral("TOTALLISTA")),
                       t.valueAt(row + 1, QStringLiteral("MARKETPLACE"))}
        .join('|');
}

} // namespace

class KeptDocuments : public ListFixture {
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        ConfigDetails = "1";
        ConfigDetalhesMaxIdade = "10";
        // Room beyond a page of 20: the changes below add entries to the feed.
        ConfigOrderList = "100";
        mainWindow().cb_Filtro()->setCurrentText("Todos");
        // Fifteen new orders join the five of the fixture: a feed of 20 entries.
        for (int i = 0; i < 15; ++i)
            hub->sim().arriveOrder();
        ASSERT_EQ(hub->sim().feedSize(), 20u);
    }

    zclock::ManualClock clock{QDateTime(QDate(2024, 3, 5), QTime(14, 0))};
};

TEST_F(KeptDocuments, AnUnchangedFeedIsReadOnceAndEachChangeCostsExactlyItsOwnReads)
{
    ReadLog log(hub->sim());
    const int feeds = feedReads();
    for (int i = 0; i < 3; ++i)
        refreshWithDetails();
    const QStringList first = log.ordersReadSinceLastLook();
    EXPECT_EQ(first.size(), 20);
    EXPECT_EQ(QSet<QString>(first.begin(), first.end()).size(), 20);
    EXPECT_EQ(feedReads(), feeds + 3);
    ASSERT_EQ(rows().size(), 20);

    // A new status of one order: that order alone.
    clock.advanceSecs(2 * 60);
    hub->sim().cancelOrder(7003, "CANCELLATION_REQUEST");
    refreshWithDetails();
    EXPECT_EQ(log.ordersReadSinceLastLook(), QStringList{"7003"});

    // A new order: that order alone.
    const QString arrived = QString::number(hub->sim().arriveOrder());
    refreshWithDetails();
    EXPECT_EQ(log.ordersReadSinceLastLook(), QStringList{arrived});
    refreshWithDetails();
    EXPECT_EQ(log.ordersReadSinceLastLook(), QStringList());

    // The bound runs per document, from its own read.
    clock.advanceSecs(4 * 60);
    const QString late = QString::number(hub->sim().arriveOrder());
    refreshWithDetails();
    EXPECT_EQ(log.ordersReadSinceLastLook(), QStringList{late});
    clock.advanceSecs(4 * 60 - 1);
    refreshWithDetails();
    EXPECT_EQ(log.ordersReadSinceLastLook(), QStringList());
    clock.advanceSecs(1); // 10 minutes after the first reads
    refreshWithDetails();
    QStringList expired = first;
    expired.removeOne("7003");
    EXPECT_EQ(log.ordersReadSinceLastLook(), expired);
    clock.advanceSecs(2 * 60);
    refreshWithDetails();
    QStringList secondWave{"7003", arrived};
    std::sort(secondWave.begin(), secondWave.end());
    EXPECT_EQ(log.ordersReadSinceLastLook(), secondWave);

    // 0 reads every order at every refresh.
    ConfigDetalhesMaxIdade = "0";
    refreshWithDetails();
    refreshWithDetails();
    EXPECT_EQ(log.ordersReadSinceLastLook().size(), 2 * 22);
}

TEST_F(KeptDocuments, TheListIsTheOneARefreshReadingEveryOrderShows)
{
    MemTable everyOrder, cancelled;
    // After each change of the hub, the refresh's list against one that reads every order of the
    // same feed (outside the kept documents).
    const struct {
        const char* name;
        std::function<void(zorusim::Simulator&)> change;
    } steps[] = {
        {"first refresh", [](zorusim::Simulator&) {}},
        {"unchanged", [](zorusim::Simulator&) {}},
        {"new status with a new document",
         [](zorusim::Simulator& sim) {
             sim.cancelOrder(7002, "CANCELLATION_REQUEST");
             sim.setOrderBodyFor("7002", R"({"code":"ZR-7002-B","values_amount":{"total":15.5},)"
                                         R"("channel_out":{"name":"Rappi"}})");
         }},
        {"new order", [](zorusim::Simulator& sim) { sim.arriveOrder(); }},
        {"order cancelled", [](zorusim::Simulator& sim) { sim.cancelOrder(7004, "CANCELED"); }},
        {"bound expired", [this](zorusim::Simulator&) { clock.advanceSecs(11 * 60); }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.change(hub->sim());
        refreshWithDetails();
        orders::rebuildOrderList(mainWindow().RetornoFeed(), true, false, QStringLiteral("Todos"), everyOrder,
                                 cancelled);
        const QStringList shown = painted(dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos);
        EXPECT_EQ(shown, painted(everyOrder));
        EXPECT_GE(shown.size(), 20);
    }
    EXPECT_EQ(detailsOfOrder("7002"), "ZR-7002-B|R$ 15,50|Rappi");
}

TEST_F(KeptDocuments, AFailedReadShowsTheKeptDocumentUntilTheBoundAndSaysSo)
{
    for (const int failure : {500, 404}) {
        SCOPED_TRACE(failure);
        hub->sim().setOrderStatusFor("7003", 0);
        refreshWithDetails();
        const QString before = detailsOfOrder("7003");
        ASSERT_EQ(before, "ZR-7003|R$ 1.234,50|Rappi");
        EXPECT_EQ(toolTipOfRow(rowOfOrder("7003")), "");

        hub->sim().cancelOrder(7003, "CANCELLATION_REQUEST");
        hub->sim().setOrderStatusFor("7003", failure);
        refreshWithDetails();
        EXPECT_EQ(detailsOfOrder("7003"), before);
        EXPECT_EQ(toolTipOfRow(rowOfOrder("7003")),
                  "Código, canal e total lidos às 14:00:00: a última leitura do pedido na Zoru falhou.");
        EXPECT_EQ(toolTipOfRow(rowOfOrder("7002")), "");

        // Still kept, read again at every refresh; gone once the bound has passed.
        clock.advanceSecs(9 * 60);
        const int reads = orderReads();
        refreshWithDetails();
        EXPECT_EQ(orderReads(), reads + 1);
        EXPECT_EQ(detailsOfOrder("7003"), before);
        clock.advanceSecs(60);
        refreshWithDetails();
        EXPECT_EQ(detailsOfOrder("7003"), "||");
        EXPECT_EQ(toolTipOfRow(rowOfOrder("7003")), "");
        // The clock's date is its own: move it back for the next case's time of day.
        clock.set(QDateTime(QDate(2024, 3, 5), QTime(14, 0)));
    }
}

TEST_F(KeptDocuments, TheKeptRowsShowRightAfterTheFeedAndTheRowsBeingReadFillInInPlace)
{
    refreshWithDetails();
    ControlList* l = mainWindow().cl_Pedidos();
    l->setItemIndex(4);
    const QString arrived = QString::number(hub->sim().arriveOrder());
    hub->sim().cancelOrder(7002, "CANCELLATION_REQUEST");
    hub->sim().setOrderBodyFor("7002", R"({"code":"ZR-7002-B","values_amount":{"total":15.5},)"
                                       R"("channel_out":{"name":"Rappi"}})");
    hub->sim().setLatencyMs(300);

    // What the list holds while the refresh waits for the hub, every 10 ms.
    struct Seen {
        int count;
        int selected;
        QString arrivedRow, changedRow, keptRow;
    };
    std::vector<Seen> seen;
    QTimer sampler;
    sampler.setInterval(10);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        seen.push_back({l->itemCount(), l->itemIndex(), detailsOfOrder(arrived), detailsOfOrder("7002"),
                        detailsOfOrder("7001")});
    });
    sampler.start();
    frmPRINCIPAL->ListaPedidos();
    // The refresh has ended with the rows written; the reads go on without holding the operator.
    EXPECT_TRUE(mainWindow().listDetailsReading());
    EXPECT_FALSE(BusyGuard::active());
    EXPECT_EQ(detailsOfOrder(arrived), "||");
    ASSERT_TRUE(waitForListDetails());
    sampler.stop();

    ASSERT_GE(seen.size(), 20u);
    const auto firstListed =
        std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.count == 22; });
    ASSERT_NE(firstListed, seen.end());
    // Listed after the feed: the new order's row empty until its read ends, the changed order
    // with its kept document meanwhile, the kept ones with theirs.
    EXPECT_EQ(firstListed->arrivedRow, "||");
    EXPECT_EQ(firstListed->changedRow, "ZR-7002|R$ 12,30|iFood Farmácia");
    for (auto s = seen.begin(); s != seen.end(); ++s) {
        EXPECT_EQ(s->count, s < firstListed ? 20 : 22);
        EXPECT_EQ(s->selected, 4);
        EXPECT_EQ(s->keptRow, "ZR-7001|R$ 879,50|Loja Própria");
    }
    // Still the first paint's rows for a while: the reads take a round trip.
    EXPECT_GE(std::count_if(seen.begin(), seen.end(), [](const Seen& s) { return s.arrivedRow == "||"; }), 3);
    EXPECT_EQ(detailsOfOrder(arrived).section('|', 0, 0), "ZR-" + arrived);
    EXPECT_EQ(detailsOfOrder("7002"), "ZR-7002-B|R$ 15,50|Rappi");
    EXPECT_EQ(l->itemCount(), 22);
    EXPECT_EQ(l->itemIndex(), 4);
}

// A rebuild that begins while the reads of the one before are under way makes them stale: what
// they read, once they end, goes neither into the new rows nor into the kept documents.
TEST_F(KeptDocuments, ReadsThatEndAfterANewerRebuildBeganAreDropped)
{
    refreshWithDetails();
    const QString arrived = QString::number(hub->sim().arriveOrder());
    hub->sim().setOrderLatencyMs(1500);
    hub->sim().clearLog();
    frmPRINCIPAL->ListaPedidos();
    ASSERT_TRUE(mainWindow().listDetailsReading());
    // A newer rebuild of the same rows, with nothing of its own to read in their details columns.
    ConfigDetails = "0";
    frmPRINCIPAL->ListaPedidos();
    EXPECT_FALSE(mainWindow().listDetailsReading());
    // The older read has been answered, and some more time for it to come back to the window.
    ASSERT_TRUE(waitUntil([&] { return orderReads() == 1; }, 10000));
    QTest::qWait(500);
    EXPECT_EQ(detailsOfOrder(arrived), "||");
    EXPECT_EQ(detailsOfOrder("7001"), "||");

    // Details on again: nothing was kept meanwhile, every order is read and its row filled in.
    ConfigDetails = "1";
    hub->sim().setOrderLatencyMs(0);
    refreshWithDetails();
    EXPECT_EQ(orderReads(), 1 + 21);
    EXPECT_EQ(detailsOfOrder(arrived).section('|', 0, 0), "ZR-" + arrived);
}
