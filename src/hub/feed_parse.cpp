/*
 * Turns a feed answer into entries of four text members each, in the order they came. readFeed
 * does the work and reports a problem inside its result; readFeedWithoutFreezing moves long texts
 * to a worker thread, and parseFeed turns the reported problem into an exception.
 */
#include "hub/feed_parse.h"

#include "common/errors.h"
#include "common/wait.h"
#include "hub/json_text.h"

namespace {

// true/false as their words, null as nothing, objects and arrays are not expected in a feed
// member and read as nothing too.
QString memberText(const jsontext::Value& v)
{
    using T = jsontext::Value::Type;
    switch (v.type) {
    case T::String:
    case T::Number:
        // A number's text is passed on without going through a double, which would change an id
        // such as 9007199254740993.
        return v.text;
    case T::Bool:
        return v.boolean ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

} // namespace

FeedRead readFeed(const QString& text)
{
    FeedRead read;
    jsontext::Value doc;
    const QByteArray utf8 = text.toUtf8();
    // An empty array passes and gives neither entries nor an error.
    if (!jsontext::parse(std::string_view(utf8.constData(), size_t(utf8.size())), doc) || !doc.isArray()) {
        read.error = QStringLiteral("O RETORNO DO FEED DA ZORU NÃO É UMA LISTA DE PEDIDOS!!!");
        return read;
    }
    read.entries.reserve(doc.items.size());
    for (const jsontext::Value& item : doc.items) {
        if (!item.isObject()) {
            read.error = QStringLiteral("ITEM DO FEED DA ZORU INVÁLIDO: NÃO É UM OBJETO!!!");
            return read;
        }
        FeedEntry e;
        const struct {
            const char* key;
            QString* target;
        } fields[] = {{"id", &e.id}, {"order_id", &e.orderId}, {"date", &e.date}, {"status", &e.status}};
        for (const auto& f : fields) {
            const jsontext::Value* v = item.member(QLatin1String(f.key));
            // Only an absent key is an error; a null member is present and becomes empty text.
            if (!v) {
                read.error =
                    QStringLiteral("ITEM DO FEED DA ZORU SEM O CAMPO \"%1\"!!!").arg(QLatin1String(f.key));
                return read;
            }
            *f.target = memberText(*v);
        }
        // Reached only once all four members were found, so a half-filled entry is never stored.
        read.entries.push_back(std::move(e));
    }
    return read;
}

FeedRead readFeedWithoutFreezing(const QString& text)
{
    // A page of twenty entries reads in far less time than a thread takes to start.
    constexpr qsizetype kReadInPlaceChars = 64 * 1024;
    if (text.size() <= kReadInPlaceChars)
        return readFeed(text);
    FeedRead read;
    runWithoutFreezing([&read, text] { read = readFeed(text); });
    return read;
}

std::vector<FeedEntry> parseFeed(const QString& text)
{
    FeedRead read = readFeed(text);
    if (read.failed())
        throw ConversionError(read.error);
    // The entries are a member of a local, so without the move the return would copy them.
    return std::move(read.entries);
}
