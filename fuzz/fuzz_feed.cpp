#include "common/errors.h"
#include "hub/feed_parse.h"
#include "hub/json_text.h"

#include <cstdlib>

// Any text as a feed answer: entries or ConversionError, one entry per element of an array.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const std::vector<FeedEntry> entries = parseFeed(text);
        jsontext::Value doc;
        const QByteArray utf8 = text.toUtf8();
        if (!jsontext::parse(std::string_view(utf8.constData(), size_t(utf8.size())), doc) ||
            !doc.isArray() || doc.items.size() != entries.size())
            std::abort();
    } catch (const ConversionError&) {
    }
    return 0;
}
