// Which cancellations on the feed are told: those of orders handed off or printed, once each.
#include "orders/feed.h"
#include "pharmacy/late_cancel.h"

#include <gtest/gtest.h>

namespace {

QStringList keys(const std::vector<pos::FeedCancellation>& cs)
{
    QStringList out;
    for (const auto& c : cs)
        out << c.key() + "|" + c.status;
    return out;
}

} // namespace

TEST(LateCancel, TheFeedsCancellationsAsTheListReadsThem)
{
    const std::vector<FeedEntry> feed{
        {"1", "5531", "", "CREATED"},
        {"2", "5531", "", "CANCELED"},
        {"3", "5532", "", "CANCELLATION_REQUEST"},
        {"4", "5533", "", "cancellation_request"}, // not the hub's code
        {"5", "5534", "", "CREATED"},
        {"6", "5535", "", "CANCELED"},
        {"7", "5535", "", "CANCELLATION_REQUEST"}, // dropped by the list for its CANCELED entry
        {"6", "5535", "", "CANCELED"},             // the same entry twice
        {"8", "", "", "CANCELED"},
    };
    EXPECT_EQ(keys(pos::feedCancellations(feed)),
              (QStringList{"5531|2|CANCELED", "5532|3|CANCELLATION_REQUEST", "5535|6|CANCELED"}));
    EXPECT_TRUE(pos::feedCancellations({}).empty());
}

TEST(LateCancel, TellsHandedOffOrPrintedOrdersOnceAndLooksAgainAtTheOthers)
{
    const QDateTime sentAt(QDate(2024, 3, 5), QTime(14, 30, 12));
    const QDateTime printedAt(QDate(2024, 3, 5), QTime(15, 2));
    const std::vector<pos::FeedCancellation> candidates{
        {"5531", "2", "CANCELED"},             // handed off
        {"5532", "3", "CANCELLATION_REQUEST"}, // printed only
        {"5533", "4", "CANCELED"},             // handed off and printed: the hand-off is told
        {"5534", "5", "CANCELED"},             // neither
        {"5535", "6", "CANCELED"},             // handed off, acknowledged at another counter
        {"5535", "7", "CANCELLATION_REQUEST"}, // the same order, another cancellation
        {"5536", "8", "CANCELED"},             // handed off, noted by another counter, not acknowledged
    };
    pos::PosLook look;
    look.sent = {{"5531", sentAt}, {"5533", sentAt}, {"5535", sentAt}, {"5536", sentAt}};
    look.told = {"5535|6", "5536|8"};
    look.acknowledged = {"5535|6"};
    auto printed = [&](const QString& id) -> std::optional<pos::PrintedAt> {
        if (id == "5532" || id == "5533")
            return pos::PrintedAt{printedAt, true};
        return std::nullopt;
    };
    const pos::LateDecision d = pos::decideLateCancellations(candidates, look, printed);
    ASSERT_EQ(d.tell.size(), 4u);
    EXPECT_EQ(d.settled, (QSet<QString>{"5535|6"}));
    const struct {
        const char* key;
        bool sent;
        const char* text;
    } expected[] = {
        {"5531|2", true,
         "O PEDIDO Nº 5531 FOI CANCELADO NA ZORU,\rMAS JÁ FOI ENVIADO PARA O PDV ÀS 14:30.\rCANCELE-O NO "
         "DIZIVEZO E NÃO ENTREGUE!!!"},
        {"5532|3", false,
         "O PEDIDO Nº 5532 FOI CANCELADO NA ZORU,\rMAS JÁ FOI IMPRESSO ÀS 15:02.\rCANCELE-O NO "
         "DIZIVEZO E NÃO ENTREGUE!!!"},
        {"5533|4", true, nullptr},
        {"5535|7", true, nullptr},
    };
    for (size_t i = 0; i < d.tell.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(d.tell[i].cancellation.key(), expected[i].key);
        EXPECT_EQ(d.tell[i].sent, expected[i].sent);
        if (expected[i].text)
            EXPECT_EQ(pos::lateCancellationText(d.tell[i]), QString::fromUtf8(expected[i].text));
    }

    // A printout known by its day only says the day.
    const pos::LateCancellation byDay{{"5532", "3", "CANCELED"}, false, printedAt, false, {}, false};
    EXPECT_TRUE(pos::lateCancellationText(byDay).contains("MAS JÁ FOI IMPRESSO EM 05/03/2024."));
}
