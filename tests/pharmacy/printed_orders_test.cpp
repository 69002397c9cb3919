/*
 * Exercises the record of printed orders that is kept in a text file. One object adds and removes
 * ids, and a second object on the same path must then see the same state, minus what has aged out.
 * load() comes first on each object, and its result tells a missing file, which counts as empty,
 * from a path that cannot be read, after which the object offers nothing to print and refuses to
 * add.
 */
#include "pharmacy/printed_orders.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/file_rights.h"

using pos::PrintedOrders;

TEST(PrintedOrders, KeptAcrossReadsForThirtyDaysWhateverTheIdHolds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("impressos.txt"));
    const QDate today(2026, 12, 17);
    QString why;
    {
        PrintedOrders p(path);
        ASSERT_TRUE(p.load()); // missing: empty
        // Repeats and empty ids are dropped and the feed's order is kept.
        EXPECT_EQ(p.toPrint({"1", "2", "1", "", "3"}), (QStringList{"1", "2", "3"}));
        // Counted from 17 December, 31 days back is 16 November and gone on the next load; 30 days
        // back, 17 November, is still kept.
        ASSERT_TRUE(p.add(QStringLiteral("old"), today.addDays(-31), why)) << why.toStdString();
        ASSERT_TRUE(p.add(QStringLiteral("edge"), today.addDays(-30), why));
        ASSERT_TRUE(p.add(QStringLiteral("a\tb\nc%d"), today, why));
        ASSERT_TRUE(p.add(QStringLiteral("2"), today, why));
        ASSERT_TRUE(p.remove(QStringLiteral("2"), today, why));
    }
    PrintedOrders again(path);
    ASSERT_TRUE(again.load());
    EXPECT_FALSE(again.contains(QStringLiteral("old")));
    EXPECT_TRUE(again.contains(QStringLiteral("edge")));
    EXPECT_TRUE(again.contains(QStringLiteral("a\tb\nc%d")));
    EXPECT_FALSE(again.contains(QStringLiteral("2")));
    EXPECT_EQ(again.toPrint({"edge", "2", "a\tb\nc%d"}), QStringList{"2"});
    EXPECT_TRUE(filerights::ownerOnly(path));
}

TEST(PrintedOrders, DamagedLinesAreSkippedAndAnUnreadableFileIsNeverWrittenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("impressos.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Only 7001 and 7004 have both a date and an id, and 7004 counts even without a closing
    // newline.
    f.write("2026-12-16\t7001\ngarbage\n\t7002\nnot-a-date\t7003\n2026-12-16\t7004");
    f.close();
    PrintedOrders p(path);
    ASSERT_TRUE(p.load());
    EXPECT_EQ(p.toPrint({"7001", "7002", "7003", "7004"}), (QStringList{"7002", "7003"}));

    // A folder in its place cannot be read: nothing to print, and nothing written.
    QTemporaryDir other;
    PrintedOrders blocked(other.path());
    EXPECT_FALSE(blocked.load());
    EXPECT_TRUE(blocked.toPrint({"1"}).isEmpty());
    QString why;
    EXPECT_FALSE(blocked.add(QStringLiteral("1"), QDate::currentDate(), why));
    EXPECT_FALSE(why.isEmpty());
}
