#include "common/errors.h"
#include "hub/RootUnit.h"
#include "hub/json_text.h"

#include <cstdlib>

// Any text into an order document: no crash, no leak, and the compact copy of valid JSON is valid
// JSON that compacts to itself.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    QByteArray once;
    if (jsontext::compact(text, once)) {
        QByteArray twice;
        if (!jsontext::compact(std::string_view(once.constData(), size_t(once.size())), twice) ||
            twice != once)
            std::abort();
    }
    TRootDTO doc;
    try {
        doc.SetAsJson(QString::fromUtf8(text.data(), qsizetype(size)));
        doc.SetAsJson(QString::fromUtf8(text.data(), qsizetype(size)));
    } catch (const ConversionError&) {
    }
    for (const TItemsDTO* item : doc.Items())
        (void)item->Sku()->Ean().size();
    (void)doc.GetAsJson();
    return 0;
}
