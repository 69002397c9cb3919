#pragma once

#include "support/app_fixture.h"
#include "support/test_hub.h"

#include <QStringList>
#include <memory>

// The whole program in a temporary folder, talking to a local hub that serves the orders of
// tests/data/list_orders (7001 to 7005, one CREATED feed entry each). The polling timer never
// fires on its own: the tests call the tick themselves.
class ListFixture : public AppFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The list table's rows in its current view, as ZORUID|ORDERID|DATA|HORA|STATUS|CODIGOZORU|
    // TOTALLISTA|MARKETPLACE.
    static QStringList rows();
    static int cancelledRows();
    // GET requests of the feed and of orders the hub has seen so far.
    int feedReads() const;
    int orderReads() const;
    // A refresh of the list, then the order reads it started for its details columns, to their end.
    static void refreshWithDetails();
    // The details columns' order reads of the last refresh have ended (false: not within 70 s).
    static bool waitForListDetails();
    // A feed body the hub answers instead of its own feed.
    void serveFeed(const QString& json);

    std::unique_ptr<TestHub> hub;
};

// A loopback address where nothing listens.
QString deadHubUrl();
