/*
 * Checks the feed code without a window or a network: the filter text of a combo entry, the
 * entries that outlive a cancellation, the reading of the feed's JSON and the filling of the two
 * tables. The first three are functions from plain values to plain values, so their tests are
 * lists of input and expected result. The last test sends raw JSON through rebuildOrderList into
 * two in-memory tables and reads the fields back as text.
 */
#include "data/memtable.h"
#include "orders/feed.h"

#include <gtest/gtest.h>

using namespace orders;

TEST(FeedRows, StatusFilterTextPerEntry)
{
    const struct {
        const char* combo;
        const char* text;
        bool filtered;
    } cases[] = {
        {"Em criação", "STATUS = 'CREATING' ", true},
        {"Criado", "STATUS = 'CREATED' ", true},
        {"Pagamento pendente", "STATUS = 'PAYMENT_PENDING' ", true},
        {"Pagamento aprovado", "STATUS = 'PAYMENT_APPROVED' ", true},
        {"Aguardando confirmação", "STATUS = 'WAITING_CONFIRMATION' ", true},
        {"Confirmado", "STATUS = 'CONFIRMED' ", true},
        {"Faturado", "STATUS = 'INVOICED' ", true},
        {"Em preparação", "STATUS = 'IN_PREPARATION' ", true},
        {"Aguardando retirada", "STATUS = 'REAY_TO_PICKUP' ", true},
        {"Saiu para entrega", "STATUS = 'SHIPMENT' ", true},
        {"Entregue", "STATUS = 'DELIVERED' ", true},
        {"Cancelamento solicitado", "STATUS = 'CANCELLATION_REQUEST' ", true},
        {"Rejeição solicitada", "STATUS = 'REJECT_REQUEST' ", true},
        {"Cancelado", "STATUS = 'CANCELED' ", true},
        {"Devolvido", "STATUS = 'RETURNED' ", true},
        {"Todos", "", false},
        {"Pendentes", "STATUS = 'PAYMENT_APPROVED' OR STATUS = 'CREATED' OR STATUS = 'CONFIRMED' ", true},
        {"pendentes", "", true}, // no entry matches: everything shows
        {"", "", true},
    };
    for (const auto& c : cases) {
        const StatusFilter f = statusFilter(QString::fromUtf8(c.combo));
        EXPECT_EQ(f.text, QString::fromUtf8(c.text)) << c.combo;
        EXPECT_EQ(f.filtered, c.filtered) << c.combo;
    }
}

TEST(FeedRows, SupersededEntriesOfCancelledOrders)
{
    const std::vector<FeedEntry> entries = {
        {"1", "5531", "", "CREATED"},
        {"2", "5531", "", "CANCELED"},
        {"3", "7000", "", "CREATED"},
        {"4", "ab12", "", "CREATED"},
        {"5", "AB12", "", "CANCELED"},
        {"6", "8000", "", "canceled"},
        {"7", "8000", "", "CREATED"},
        {"8", "5531", "", "CANCELED"},
        // Ids are whole: two orders that share their first ten digits are two orders.
        {"9", "12345678901", "", "CREATED"},
        {"10", "12345678902", "", "CANCELED"},
    };
    // Entry 1 goes because order 5531 has a CANCELED entry; both of its CANCELED entries, 2 and 8,
    // stay. Order ids compare without regard to case, so AB12 drops ab12, but the status must be
    // in capitals: "canceled" on order 8000 leaves entry 7 in.
    const std::vector<bool> expected = {false, true, true, false, true, true, true, true, true, true};
    EXPECT_EQ(retainedEntries(entries), expected);
}

TEST(FeedRows, AFeedReadsUpToItsFirstBadElement)
{
    const FeedRead good =
        readFeed(R"([{"id":8812,"order_id":5531,"date":"x","status":"CREATED","extra":[1]}])");
    ASSERT_FALSE(good.failed());
    ASSERT_EQ(good.entries.size(), 1u);
    EXPECT_EQ(good.entries[0].id, "8812");

    const struct {
        const char* text;
        // Entries ahead of the bad element, which are kept although the read fails. An object
        // without a date is bad too, which gives 1 for the first feed that holds two objects.
        size_t before;
    } bad[] = {
        {"", 0},
        {"{}", 0},
        {"[1]", 0},
        {R"([{"id":1,"order_id":2,"date":"d","status":"S"},{"id":2,"order_id":2,"status":"S"}])", 1},
        {R"([{"id":1,"order_id":2,"date":"d","status":"S"},{"id":2,"order_id":2,"date":"d","status":"S"},[]])",
         2},
    };
    for (const auto& b : bad) {
        const FeedRead r = readFeed(QString::fromUtf8(b.text));
        EXPECT_TRUE(r.failed()) << b.text;
        EXPECT_EQ(r.entries.size(), b.before) << b.text;
    }
}

TEST(FeedRows, TablesAreDefinedAnewWithTheirFieldsAndIdsKeepEveryDigit)
{
    MemTable list, cancelled;
    rebuildOrderList(
        R"([{"id":1234567890123456789,"order_id":9876543210987654321,"date":"2024-03-05T14:30:00Z",)"
        R"("status":"CANCELED"},{"id":2,"order_id":9876543210987654329,"date":"2024-03-05",)"
        R"("status":"CREATED"}])",
        false, false, "Todos", list, cancelled);
    EXPECT_EQ(list.fieldNames(), (QStringList{"ZORUID", "ORDERID", "DATA", "HORA", "STATUS", "CODIGOZORU",
                                              "TOTALLISTA", "MARKETPLACE"}));
    EXPECT_EQ(cancelled.fieldNames(), (QStringList{"CANCELADOS_ZORUID", "CANCELADOS_ORDERID"}));
    list.first();
    EXPECT_EQ(list.value("ZORUID"), "1234567890123456789");
    // This id is larger than 9223372036854775807, the highest signed 64-bit integer, and a double
    // would round it, so it has to travel as text or as an unsigned number.
    EXPECT_EQ(list.value("ORDERID"), "9876543210987654321");
    // Two orders that share their first ten digits are different orders: the second stays.
    EXPECT_EQ(list.recordCount(), 2);
    // The cancelled entry is in both tables: it still counts among the two rows of the list.
    cancelled.first();
    EXPECT_EQ(cancelled.value("CANCELADOS_ZORUID"), "1234567890123456789");
    EXPECT_FALSE(list.filtered());
    EXPECT_EQ(list.filter(), "");
}
