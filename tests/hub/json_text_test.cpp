/*
 * Checks the JSON text helpers from three sides: compacting drops only the white space between
 * tokens, parsing decodes strings but keeps a number as its text, and escaping gives text that a
 * JSON parser reads back unchanged. The compact cases go through one small wrapper that hands back
 * the output and the verdict separately, so both can be checked. Qt's own parser judges the
 * escaping, so a mistake shared by the helpers' reader and writer could not cancel itself out.
 */
#include "hub/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// `out` starts empty on each call, so an empty result after a refusal means no half-written text
// was left in it.
QByteArray compacted(const char* text, bool* ok = nullptr)
{
    QByteArray out;
    const bool r = jsontext::compact(text, out);
    if (ok)
        *ok = r;
    return out;
}

} // namespace

// Ids must survive the compact copy digit for digit; QJsonDocument would give doubles.
TEST(JsonText, CompactKeepsNumbersOrderAndEscapesAsReceived)
{
    // 98765432109876543210 does not fit in 64 bits, and 12.50 and 1E3 would lose their spelling in
    // a conversion. "z" ahead of "a" shows that keys are not sorted.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"[ {\"id\": 8812, \"order_id\": 5531} ]", "[{\"id\":8812,\"order_id\":5531}]"},
        {"{\"id\": 1234567890123456789}", "{\"id\":1234567890123456789}"},
        {"{\"id\": 98765432109876543210, \"v\": 12.50, \"e\": 1E3}",
         "{\"id\":98765432109876543210,\"v\":12.50,\"e\":1E3}"},
        {"{ \"z\" : 1 ,\n\t\"a\" : [ ] }", "{\"z\":1,\"a\":[]}"},
        {"{\"s\": \"a b\\\" c\\\\\", \"t\": \"\\u00e7 \\n\"}",
         "{\"s\":\"a b\\\" c\\\\\",\"t\":\"\\u00e7 \\n\"}"},
        {"  \"Farmácia São João\"  ", "\"Farmácia São João\""},
        {"null", "null"},
    };
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(compacted(c.in, &ok), QByteArray(c.out)) << c.in;
        EXPECT_TRUE(ok) << c.in;
    }
}

TEST(JsonText, NotJsonIsRefused)
{
    const char* cases[] = {
        "",   "   ",      "<html>502</html>", "{\"a\":1,}", "[1 2]", "{\"a\" 1}",   "01",  "1.",
        "-",  "\"a\nb\"", "\"\\x\"",          "\"\\u12\"",  "[1]]",  "{\"a\":tru}", "nul", "+1",
        ".5", "{'a':1}"};
    for (const char* c : cases) {
        bool ok = true;
        EXPECT_TRUE(compacted(c, &ok).isEmpty()) << c;
        EXPECT_FALSE(ok) << c;
    }
    // Deep nesting is refused instead of exhausting the stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    QByteArray out;
    EXPECT_FALSE(jsontext::compact(deep, out));
}

TEST(JsonText, ParseDecodesStringsAndKeepsTheLastOfARepeatedKey)
{
    jsontext::Value v;
    ASSERT_TRUE(jsontext::parse("{\"k\": \"x\", \"n\": \"Gon\\u00e7alves \\ud83d\\ude00\", \"k\": 7}", v));
    ASSERT_TRUE(v.isObject());
    EXPECT_EQ(v.member(QStringLiteral("n"))->text, QStringLiteral("Gonçalves 😀"));
    EXPECT_EQ(v.member(QStringLiteral("k"))->type, jsontext::Value::Type::Number);
    EXPECT_EQ(v.member(QStringLiteral("k"))->text, QStringLiteral("7"));
    EXPECT_EQ(v.member(QStringLiteral("absent")), nullptr);
}

TEST(JsonText, EscapedStringsParseBackToTheOriginal)
{
    const QString values[] = {QStringLiteral("plain"), QStringLiteral("a\"b\\c"),
                              QStringLiteral("line\r\nnext\ttab"), QStringLiteral("ç ã \x01 end"), QString()};
    for (const QString& v : values) {
        const QByteArray doc = "[\"" + jsontext::escapeString(v).toUtf8() + "\"]";
        QJsonParseError err{};
        const QJsonDocument parsed = QJsonDocument::fromJson(doc, &err);
        ASSERT_EQ(err.error, QJsonParseError::NoError) << doc.constData();
        // The last value is a null QString and comes back as an empty one; QString compares the
        // two as equal.
        EXPECT_EQ(parsed.array().at(0).toString(), v);
    }
    EXPECT_EQ(jsontext::escapeString(QStringLiteral("Rua São João, 123")),
              QStringLiteral("Rua São João, 123"));
}
