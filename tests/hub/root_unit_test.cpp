/*
 * Feeds JSON texts to the order document and checks through its getters what each parse fills,
 * keeps or replaces. Several tests parse more than once into the same document, so the order of
 * calls matters: an early parse plants values and a later one shows which of them survive. Nested
 * objects are merged key by key, while a list is replaced whole. The last test sends the
 * simulator's sample orders through the same SetAsJson call.
 */
#include "common/errors.h"
#include "hub/RootUnit.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Builds the expected instant directly in UTC, so the comparisons do not depend on the time zone
// of the machine that runs the tests.
QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime({y, mo, d}, {h, mi, s}, QTimeZone::utc());
}

} // namespace

TEST(OrderDocument, ParseFillsPresentKeysAndLaterParsesMerge)
{
    TRootDTO doc;
    doc.SetAsJson(QStringLiteral("{\"code\":\"A-1\",\"values_amount\":{\"total\":12.5},\"channel_out\":{"
                                 "\"name\":\"Loja\"},\"other\":1}"));
    EXPECT_EQ(doc.Code(), QStringLiteral("A-1"));
    EXPECT_DOUBLE_EQ(doc.ValuesAmount()->Total(), 12.5);
    EXPECT_EQ(doc.ChannelOut()->Name(), QStringLiteral("Loja"));
    // What the text did not mention reads as empty, invalid or zero. The nested records exist even
    // then, so a chain such as Shipping()->Address()->Street() needs no null check.
    EXPECT_TRUE(doc.Status().isEmpty());
    EXPECT_FALSE(doc.Date().isValid());
    EXPECT_DOUBLE_EQ(doc.ValuesAmount()->Items(), 0.0);
    EXPECT_TRUE(doc.Customer()->Name().isEmpty());
    EXPECT_TRUE(doc.Seller()->TradeName().isEmpty());
    EXPECT_TRUE(doc.Shipping()->Address()->Street().isEmpty());
    EXPECT_TRUE(doc.Items().isEmpty());

    doc.SetAsJson(QStringLiteral("{\"code\":\"B-2\"}"));
    EXPECT_EQ(doc.Code(), QStringLiteral("B-2"));
    EXPECT_DOUBLE_EQ(doc.ValuesAmount()->Total(), 12.5);
    EXPECT_EQ(doc.ChannelOut()->Name(), QStringLiteral("Loja"));

    // A nested object merges too: its absent keys keep their values.
    doc.SetAsJson(QStringLiteral("{\"values_amount\":{\"shipping\":7.9}}"));
    EXPECT_DOUBLE_EQ(doc.ValuesAmount()->Total(), 12.5);
    EXPECT_DOUBLE_EQ(doc.ValuesAmount()->Shipping(), 7.9);
}

TEST(OrderDocument, DatesAreStoredInUtc)
{
    // An offset is subtracted to reach UTC: 14:30 at -03:00 becomes 17:30, 14:30 at +0530 becomes
    // 09:00, and 23:30 at -03:00 moves on to 02:30 of the next day. A text without an offset is
    // taken as UTC already.
    const struct {
        const char* text;
        QDateTime expected;
    } cases[] = {
        {"2024-03-05T14:30:00-03:00", utc(2024, 3, 5, 17, 30)},
        {"2024-03-05T14:30:00Z", utc(2024, 3, 5, 14, 30)},
        {"2024-03-05T14:30:00", utc(2024, 3, 5, 14, 30)},
        {"2024-03-05T14:30:00.000Z", utc(2024, 3, 5, 14, 30)},
        {"2024-03-05T23:30:00-03:00", utc(2024, 3, 6, 2, 30)},
        {"2024-03-05T14:30:00+0530", utc(2024, 3, 5, 9, 0)},
        {"", QDateTime()},
    };
    for (const auto& c : cases) {
        TRootDTO doc;
        doc.SetAsJson(QStringLiteral("{\"date\":\"%1\"}").arg(QLatin1String(c.text)));
        EXPECT_EQ(doc.Date(), c.expected) << c.text;
        // QDateTime compares instants, so a date kept with another offset would still equal the
        // expected one; the time spec has to be checked apart.
        EXPECT_TRUE(!doc.Date().isValid() || doc.Date().timeSpec() == Qt::UTC) << c.text;
    }
    TRootDTO doc;
    doc.SetAsJson(QStringLiteral("{\"date\":\"2024-03-05T14:30:00Z\"}"));
    doc.SetAsJson(QStringLiteral("{\"date\":\"ontem\"}")); // no date: the field keeps its value
    EXPECT_EQ(doc.Date(), utc(2024, 3, 5, 14, 30));
    // Unlike an unreadable text, an empty one counts as a value and clears the date.
    doc.SetAsJson(QStringLiteral("{\"date\":\"\"}"));
    EXPECT_FALSE(doc.Date().isValid());
}

TEST(OrderDocument, ItemsRecordsAndRenamedKeys)
{
    TRootDTO doc;
    doc.SetAsJson(QStringLiteral("{\"items\":[{\"name\":\"Dipirona\",\"quantity\":2,\"sku\":{\"sku\":\"DIP\","
                                 "\"ean\":\"789\",\"external_id\":\"1\"},"
                                 "\"values_amount\":{\"unit\":6.49,\"total\":12.98}},{\"name\":\"Fralda\","
                                 "\"quantity\":0},{\"name\":\"Soro\"}],"
                                 "\"shipping\":{\"type\":\"PICKUP\",\"responsible\":\"STORE\"}}"));
    // Bound by reference, not copied, because its address is compared with that of a second
    // Items() call further down.
    const QList<TItemsDTO*>& items = doc.Items();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->Name(), QStringLiteral("Dipirona"));
    EXPECT_EQ(items[0]->Quantity(), 2);
    EXPECT_EQ(items[0]->Sku()->Ean(), QStringLiteral("789"));
    EXPECT_DOUBLE_EQ(items[0]->ValuesAmount()->Uni(), 6.49);
    EXPECT_EQ(items[1]->Name(), QStringLiteral("Fralda"));
    EXPECT_EQ(items[1]->Quantity(), 0);
    ASSERT_NE(items[2]->Sku(), nullptr); // no "sku": the record is there, empty
    EXPECT_TRUE(items[2]->Sku()->Sku().isEmpty());
    EXPECT_EQ(&doc.Items(), &items); // built once
    EXPECT_EQ(doc.Shipping()->Typ(), QStringLiteral("PICKUP"));
    EXPECT_EQ(doc.Shipping()->Responsible(), QStringLiteral("STORE"));

    // A parse without "items" keeps them; one with "items" replaces them.
    doc.SetAsJson(QStringLiteral("{\"code\":\"X\"}"));
    EXPECT_EQ(doc.Items().size(), 3);
    doc.SetAsJson(QStringLiteral("{\"items\":[{\"name\":\"Omeprazol\"}]}"));
    // The items are fetched from the document again here, since the parse has replaced those that
    // the earlier pointers stood for.
    ASSERT_EQ(doc.Items().size(), 1);
    EXPECT_EQ(doc.Items()[0]->Name(), QStringLiteral("Omeprazol"));
}

TEST(OrderDocument, WhatIsNoOrderChangesNothing)
{
    TRootDTO doc;
    doc.SetAsJson(QStringLiteral("{\"code\":\"A-1\",\"values_amount\":{\"total\":12.5}}"));
    // These pass without an exception: text that is empty, broken or not JSON, a bare null, and an
    // object with none of the order's keys checked here.
    for (const char* text :
         {"", "<html>502 Bad Gateway</html>", "null", "{\"error\":\"not found\"}", "{\"code\":"})
        EXPECT_NO_THROW(doc.SetAsJson(QString::fromUtf8(text))) << text;
    // Complete JSON of another kind is reported to the caller instead. The array is refused even
    // though it holds a usable order; it is not unwrapped.
    for (const char* text : {"\"A-2\"", "42", "true", "false", "[{\"code\":\"A-2\"}]"})
        EXPECT_THROW(doc.SetAsJson(QString::fromUtf8(text)), ConversionError) << text;
    // Both loops worked on the same document, so a single text that got through, even in part,
    // would show here as a changed code or total.
    EXPECT_EQ(doc.Code(), QStringLiteral("A-1"));
    EXPECT_DOUBLE_EQ(doc.ValuesAmount()->Total(), 12.5);
}

TEST(OrderDocument, MembersOfTheWrongTypeKeepTheField)
{
    TRootDTO doc;
    doc.SetAsJson(QStringLiteral("{\"code\":\"A-1\",\"channel_out\":{\"name\":\"Loja\"},\"values_amount\":"
                                 "{\"total\":12.5,\"discount\":1},\"items\":[{\"quantity\":3}]}"));
    // Sets unusable values against the fields just planted: null for a text and for a record, a
    // word for a number, an object for the list.
    doc.SetAsJson(QStringLiteral("{\"code\":null,\"channel_out\":null,\"values_amount\":{\"total\":\"abc\","
                                 "\"discount\":true},\"items\":{\"quantity\":1},\"shipping\":[]}"));
    EXPECT_EQ(doc.Code(), QStringLiteral("A-1"));
    EXPECT_EQ(doc.ChannelOut()->Name(), QStringLiteral("Loja"));
    EXPECT_DOUBLE_EQ(doc.ValuesAmount()->Total(), 12.5);
    EXPECT_DOUBLE_EQ(doc.ValuesAmount()->Discount(), 1.0);
    EXPECT_EQ(doc.Items().size(), 1);

    // A number written as text counts as that number; a number where a text is declared as its
    // exact decimal text; a quantity must be a whole 32-bit number.
    doc.SetAsJson(
        QStringLiteral("{\"code\":1234567890123456789,\"values_amount\":{\"total\":\"1000.50\"},"
                       "\"items\":[{\"quantity\":\"4\"},{\"quantity\":2.5},{\"quantity\":4294967296}]}"));
    // These 19 digits are more than a double can hold exactly, so the match shows that the number
    // was not rounded on its way to text.
    EXPECT_EQ(doc.Code(), QStringLiteral("1234567890123456789"));
    EXPECT_DOUBLE_EQ(doc.ValuesAmount()->Total(), 1000.5);
    // The three new items have replaced the one with quantity 3, so a quantity that cannot be used
    // leaves the 0 of a fresh item, not an older value.
    ASSERT_EQ(doc.Items().size(), 3);
    EXPECT_EQ(doc.Items()[0]->Quantity(), 4);
    // 2.5 is not whole, and 4294967296 is 2 to the 32nd power, just past what 32 bits can hold.
    EXPECT_EQ(doc.Items()[1]->Quantity(), 0);
    EXPECT_EQ(doc.Items()[2]->Quantity(), 0);
}

// Every sample order of the simulator reads into a full document.
TEST(OrderDocument, SampleOrdersParse)
{
    const QDir dir(QStringLiteral(ZORU_SOURCE_DIR "/sim/orders"));
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files);
    // Without this floor, a missing or empty folder would give no names and the loop would pass
    // without checking a single order.
    ASSERT_GE(files.size(), 25);
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The order sits under the "order" key of each sample. A file that does not parse, or
        // lacks that key, yields an empty object here and then fails the checks on its code and
        // date.
        const QJsonObject order = QJsonDocument::fromJson(f.readAll()).object().value("order").toObject();
        TRootDTO doc;
        doc.SetAsJson(QString::fromUtf8(QJsonDocument(order).toJson()));
        // EXPECT rather than ASSERT, with the file name in the message, so one bad sample does not
        // hide the results of those after it.
        EXPECT_FALSE(doc.Code().isEmpty()) << name.toStdString();
        EXPECT_TRUE(doc.Date().isValid()) << name.toStdString();
        EXPECT_GT(doc.ValuesAmount()->Total(), 0.0) << name.toStdString();
        EXPECT_GE(doc.Items().size(), 2) << name.toStdString();
    }
}
