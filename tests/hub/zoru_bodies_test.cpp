/*
 * Checks the text builders in zorubody, which put QString values into JSON bodies for the hub. The
 * first test compares whole strings, so spaces and tabs inside a body count as much as its values.
 * The second passes in values holding quotes, backslashes and line breaks, then parses the result
 * and reads the values back, which shows that escaping keeps them inside their own fields.
 */
#include "hub/ZoruUNT.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// With ordinary values the bodies are the hub's texts to the character.
TEST(ZoruBodies, PlainValuesGiveTheExactTexts)
{
    EXPECT_EQ(zorubody::commit(QStringLiteral("8812"), QStringLiteral("5531")),
              QStringLiteral("[ {\"id\": 8812, \"order_id\": 5531} ]"));
    EXPECT_EQ(
        zorubody::rastreio(QStringLiteral("BR123"), QStringLiteral("https://t.example/BR123"),
                           QStringLiteral("Correios"), QStringLiteral("2024-03-05")),
        QStringLiteral("{ \"track_code\"    : \"BR123\",  \"tracking_url\"  : \"https://t.example/BR123\", "
                       " \"carrier\"       : \"Correios\",  \"dispatch_date\" : \"2024-03-05\"  }"));
    // This builder takes no arguments: the delivery date is a fixed text, not the current time.
    EXPECT_EQ(zorubody::entrega(), QStringLiteral("{\"delivery_date\":\"2022-10-11 12:33:00\"}"));
    EXPECT_EQ(zorubody::fatura(QStringLiteral("123"), QStringLiteral("1"), QStringLiteral("3524"),
                               QStringLiteral("p.pdf"), QStringLiteral("x.xml")),
              QStringLiteral("{  \"number\": \"123\", \"serie\":\t \"1\" , \"key\":\t   \"3524\"\t, "
                             "\"pdf\":\t   \"p.pdf\" , \"xml\":\t   \"x.xml\"  }"));
}

// Values from outside cannot change the shape of a body: they arrive as the values they were.
TEST(ZoruBodies, HostileValuesStayValues)
{
    // Pasted in unescaped, this value would close the first object and its array and open a second
    // one. The size of 1 and the order_id of 5531, not 9, rule that out.
    const QString hostile = QStringLiteral("1, \"order_id\": 9} ] [ {\"id\": \"x\\\"\r\n");
    const QJsonDocument commit =
        QJsonDocument::fromJson(zorubody::commit(hostile, QStringLiteral("5531")).toUtf8());
    ASSERT_TRUE(commit.isArray());
    ASSERT_EQ(commit.array().size(), 1);
    EXPECT_EQ(commit.array().at(0).toObject().value("id").toString(), hostile);
    EXPECT_EQ(commit.array().at(0).toObject().value("order_id").toInteger(), 5531);
    // An id made of plain digits goes out bare, as 8812 does above; a null string becomes an empty
    // quoted one, and -1 is quoted because of its sign.
    EXPECT_EQ(zorubody::commit(QString(), QStringLiteral("-1")),
              QStringLiteral("[ {\"id\": \"\", \"order_id\": \"-1\"} ]"));

    const QJsonDocument track = QJsonDocument::fromJson(
        zorubody::rastreio(hostile, QStringLiteral("a\\b"), QStringLiteral("Jadlog \"Express\""), QString())
            .toUtf8());
    ASSERT_TRUE(track.isObject());
    EXPECT_EQ(track.object().value("track_code").toString(), hostile);
    EXPECT_EQ(track.object().value("tracking_url").toString(), QStringLiteral("a\\b"));
    EXPECT_EQ(track.object().value("carrier").toString(), QStringLiteral("Jadlog \"Express\""));

    // Tab and 0x1F are control characters, which JSON allows inside a string only as escapes; both
    // must come back unchanged after parsing.
    const QJsonDocument invoice =
        QJsonDocument::fromJson(zorubody::fatura(hostile, QStringLiteral("1\t"), QString(),
                                                 QStringLiteral("ç"), QStringLiteral("\x1f"))
                                    .toUtf8());
    ASSERT_TRUE(invoice.isObject());
    EXPECT_EQ(invoice.object().value("number").toString(), hostile);
    EXPECT_EQ(invoice.object().value("serie").toString(), QStringLiteral("1\t"));
    EXPECT_EQ(invoice.object().value("xml").toString(), QStringLiteral("\x1f"));
}
