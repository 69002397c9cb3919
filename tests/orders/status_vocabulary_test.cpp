#include "data/memtable.h"
#include "orders/feed.h"
#include "orders/stage_entries.h"
#include "orders/status_vocabulary.h"
#include "ui/order_row.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

QSet<QString> statusesThrough(const MemTable& list, const QString& filterText)
{
    QSet<QString> out;
    for (const QStringList& r : list.select(filterText, {QStringLiteral("STATUS")}))
        out.insert(r[0]);
    return out;
}

} // namespace

// Each status reaches the list, the drop-down and the list filter from its one row: a status that
// one of them lacks, or reaches with another status's text, fails here.
TEST(StatusVocabulary, EveryStatusReachesTheListTheDropDownAndTheFilterFromItsRow)
{
    const std::span<const StatusRow> table = statusTable();

    // The list table with one row per status and one for a code the vocabulary does not know.
    MemTable list;
    orders::defineOrderListTable(list);
    QStringList listed = statusCodes();
    listed << QStringLiteral("PICKED_UP");
    for (const QString& code : listed) {
        list.append();
        list.setValue(QStringLiteral("ORDERID"), QString::number(list.recordCount()));
        list.setValue(QStringLiteral("STATUS"), code);
        list.post();
    }

    // Every entry the drop-down can offer, over all stages.
    QStringList offered;
    for (int stage = 0; stage < stages::names().size(); ++stage)
        offered << stages::entries(stage, true);
    EXPECT_EQ(offered.size(), qsizetype(table.size()) + 2) << qPrintable(offered.join(QLatin1Char('|')));

    ASSERT_EQ(statusCodes().size(), qsizetype(table.size()));
    for (size_t i = 0; i < table.size(); ++i) {
        const StatusRow& row = table[i];
        const QString code = QLatin1String(row.code);
        const QString text = QString::fromUtf8(row.text);
        SCOPED_TRACE(row.code);
        EXPECT_EQ(statusCodes().at(qsizetype(i)), code);

        ASSERT_TRUE(list.moveTo(int(i) + 1));
        OrderRowCaptions captions;
        prepareOrderRow(captions, list, list.recNo(), false);
        EXPECT_EQ(captions.lb_Status, text);
        EXPECT_EQ(captions.statusFill, row.color);

        EXPECT_EQ(offered.count(text), 1);
        EXPECT_TRUE(stages::entries(int(row.stage)).contains(text));

        const orders::StatusFilter filter = orders::statusFilter(text);
        EXPECT_TRUE(filter.filtered);
        EXPECT_EQ(statusesThrough(list, filter.text), QSet<QString>{code});
    }

    // "Pendentes" names statuses of the table, and lets through those and nothing else.
    QSet<QString> pending;
    for (const QString& code : pendingCodes()) {
        EXPECT_NE(findStatus(code), nullptr) << qPrintable(code);
        pending.insert(code);
    }
    EXPECT_EQ(statusesThrough(list, orders::statusFilter(QString::fromUtf8(kPendingEntry)).text), pending);

    // The cancellation codes the list and the late cancellations ask for are the table's own.
    ASSERT_NE(findStatus(QLatin1String(kCanceledCode)), nullptr);
    EXPECT_EQ(statusText(QLatin1String(kCanceledCode)), QStringLiteral("Cancelado"));
    ASSERT_NE(findStatus(QLatin1String(kCancellationRequestCode)), nullptr);
    EXPECT_EQ(statusText(QLatin1String(kCancellationRequestCode)), QStringLiteral("Cancelamento solicitado"));
}
