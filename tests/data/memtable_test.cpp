/*
 * Checks the in-memory table through the calls its users make: define fields, open, append and
 * post records, then filter, walk, locate, edit and delete. Most tests start from a small table of
 * numbered orders and compare one column of the visible records with an expected list. Reading a
 * column walks the table and so moves the current record, which is why checks on the current
 * position come before it.
 */
#include "data/memtable.h"

#include "common/errors.h"

#include <gtest/gtest.h>

namespace {

// Orders are numbered from 1 in the order of the statuses, so an expected list of ORDERID values
// names positions in the input. An empty list gives an open table without records.
MemTable orders(const QStringList& statuses)
{
    MemTable t;
    t.addField("ORDERID", 10);
    t.addField("STATUS", 20);
    t.addField("TOTALLISTA", 10, MemTable::Kind::Money);
    t.open();
    int n = 1;
    for (const QString& s : statuses) {
        t.append();
        t.setValue("ORDERID", QString::number(n++));
        t.setValue("STATUS", s);
        t.post();
    }
    return t;
}

// Collects what the filter lets through, in table order, and leaves the table at its end.
QStringList column(MemTable& t, const QString& field)
{
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << t.value(field);
    return out;
}

} // namespace

TEST(MemTable, CutsTextsButNeverMoneyOrMemo)
{
    MemTable t;
    t.addField("UF", 2);
    t.addField("TOTAL", 10, MemTable::Kind::Money);
    t.addField("JSON", 0, MemTable::Kind::Memo);
    t.open();
    t.append();
    t.setValue("uf", "São Paulo"); // field names are found whatever their case
    t.setValue("TOTAL", "R$ 10.000,00");
    t.setValue("JSON", QString(40000, 'x'));
    // The width counts characters, not bytes: "ã" takes two bytes in UTF-8 but one of the two
    // places. The 12-character amount below passes its width of 10 uncut.
    EXPECT_EQ(t.value("UF"), "Sã");
    EXPECT_EQ(t.value("TOTAL"), "R$ 10.000,00");
    EXPECT_EQ(t.value("JSON").size(), 40000);
    EXPECT_THROW(t.value("NADA"), ConversionError);
}

TEST(MemTable, FilterTextsCompareWithoutCase)
{
    struct Case {
        const char* filter;
        bool on;
        QStringList expected;
    } cases[] = {
        {"STATUS = 'PAYMENT_APPROVED' OR STATUS = 'CREATED' OR STATUS = 'CONFIRMED' ",
         true,
         {"1", "2", "3", "5"}},
        {"STATUS = 'CREATED' ", true, {"1", "5"}},
        {"status = 'invoiced'", true, {"4"}},
        {"STATUS = 'CANCELED' ", true, {}},
        {"", true, {"1", "2", "3", "4", "5"}},
        {"STATUS = 'CREATED' ", false, {"1", "2", "3", "4", "5"}},
    };
    // Order 5 has its status in lower case and must match 'CREATED' too. With filtering off, the
    // filter text is kept but has no effect.
    for (const Case& c : cases) {
        MemTable t = orders({"CREATED", "PAYMENT_APPROVED", "CONFIRMED", "INVOICED", "created"});
        t.setFilter(c.filter);
        t.setFiltered(c.on);
        EXPECT_EQ(column(t, "ORDERID"), c.expected) << c.filter;
        EXPECT_EQ(t.recordCount(), c.expected.size()) << c.filter;

        // Another filter's records, asked for aside, match the same way and leave the view and
        // its current record alone.
        MemTable other = orders({"CREATED", "PAYMENT_APPROVED", "CONFIRMED", "INVOICED", "created"});
        other.setFilter("STATUS = 'INVOICED'");
        other.setFiltered(true);
        other.first();
        QStringList selected;
        // The table's own filter shows only order 4, yet select searches all five records. An
        // empty filter text selects every one, which stands for the cases with filtering off.
        for (const QStringList& r : other.select(c.on ? c.filter : "", {"ORDERID"}))
            selected << r[0];
        EXPECT_EQ(selected, c.expected) << c.filter;
        EXPECT_EQ(column(other, "ORDERID"), QStringList{"4"});
    }
    MemTable t = orders({});
    // The table is empty, so the refusal comes from the filter text itself when it is set, not
    // from comparing a record.
    EXPECT_THROW(t.setFilter("STATUS LIKE 'X%'"), ConversionError);
}

TEST(MemTable, DeleteWhileWalkingKeepsTheFollowingRecord)
{
    MemTable t = orders({"A", "X", "X", "B", "X"});
    t.first();
    while (!t.eof()) {
        // After del the following record is current, so next must not be called as well. Here
        // deleting order 2 puts order 3 in its place; a next would step over it and leave it in
        // the table. Deleting the last record must reach eof, or the loop would not end.
        if (t.value("STATUS") == "X")
            t.del();
        else
            t.next();
    }
    EXPECT_EQ(column(t, "ORDERID"), (QStringList{"1", "4"}));
}

TEST(MemTable, NavigationLocateAndInsert)
{
    MemTable t = orders({"A", "B", "C"});
    // Positions count from 1, so 4 is out of range for three records and moveTo reports false.
    EXPECT_TRUE(t.moveTo(2));
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_EQ(t.value("STATUS"), "B");
    EXPECT_FALSE(t.moveTo(4));
    EXPECT_TRUE(t.locate("status", "c"));
    EXPECT_EQ(t.value("ORDERID"), "3");
    EXPECT_FALSE(t.locate("STATUS", "Z"));
    t.moveTo(2);
    // The new record goes before the current one, B. It is not posted, and the walk that follows
    // must still find it.
    t.insert();
    t.setValue("STATUS", "N");
    EXPECT_EQ(column(t, "STATUS"), (QStringList{"A", "N", "B", "C"}));
    t.clearFields();
    EXPECT_FALSE(t.isOpen());
    EXPECT_EQ(t.fieldCount(), 0);
}

// The list's details columns fill in by order id while the operator works on the list: every row of
// the order gets them, the rows the filter hides too (a filter change shows them without a read),
// texts are cut as setValue cuts them, and the view and the current record do not move.
TEST(MemTable, ValuesWrittenByKeyLeaveTheViewAndTheCurrentRecord)
{
    MemTable t;
    t.addField("ORDERID", 10);
    t.addField("STATUS", 20);
    t.addField("TOTALLISTA", 10, MemTable::Kind::Money);
    t.addField("MARKETPLACE", 5);
    t.open();
    for (const char* row : {"1|CREATED", "2|CANCELED", "3|CREATED", "4|CREATED"}) {
        t.append();
        t.setValue("ORDERID", QString::fromLatin1(row).section('|', 0, 0));
        t.setValue("STATUS", QString::fromLatin1(row).section('|', 1, 1));
        t.post();
    }
    t.setFilter("STATUS = 'CREATED'");
    t.setFiltered(true);
    t.moveTo(2); // order 3
    ASSERT_EQ(t.value("ORDERID"), "3");
    // Order 2 is hidden by the filter and order 3 is current; both are written, which makes 2. Key
    // 9 matches no row and adds none.
    const int written = t.setValuesByKey(
        "ORDERID", {"TOTALLISTA", "MARKETPLACE"},
        {{"2", {"R$ 1.234.567,89", "iFood Farmácia"}}, {"3", {"R$ 9,90", "Rappi"}}, {"9", {"R$ 1,00", "x"}}});
    EXPECT_EQ(written, 2);
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_EQ(t.value("ORDERID"), "3");
    EXPECT_EQ(t.value("TOTALLISTA"), "R$ 9,90");
    EXPECT_EQ(column(t, "MARKETPLACE"), (QStringList{"", "Rappi", ""}));
    t.setFiltered(false);
    // Without the filter order 2 appears with its values already filled in: the 15-character
    // amount is whole, while "iFood Farmácia" was cut to the five characters of MARKETPLACE.
    EXPECT_EQ(column(t, "TOTALLISTA"), (QStringList{"", "R$ 1.234.567,89", "R$ 9,90", ""}));
    EXPECT_EQ(column(t, "MARKETPLACE"), (QStringList{"", "iFood", "Rappi", ""}));
    // An unknown key field is refused even when there are no values to write.
    EXPECT_THROW(t.setValuesByKey("NADA", {"STATUS"}, {}), ConversionError);
}
