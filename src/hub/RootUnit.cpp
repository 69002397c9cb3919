/*
 * Reads an order's JSON into a document object and writes it back as compact JSON. Parsing and
 * filling are separate: OrderText turns the text into a value tree plus finished item records
 * without touching a document, so it can run on a worker thread, and fill then moves the result
 * into TRootDTO. One vector owns the items, while readers get a raw-pointer list built from it on
 * demand. The shared document and the two current-item pointers are null until createSharedObjects
 * has run.
 */
#include "hub/RootUnit.h"
#include "hub/ZoruUNT.h"

#include "common/errors.h"
#include "common/wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>

std::unique_ptr<TRootDTO> PedidoAtual;
TSkuDTO* SkuItemAtual = nullptr;
TValuesAmountDTO* ValoresItemAtual = nullptr;

void createSharedObjects()
{
    // These statics own the empty records behind the two raw pointers set below; held locally, the
    // records would die when this function returns and leave the pointers dangling.
    static std::unique_ptr<TSkuDTO> emptySku;
    static std::unique_ptr<TValuesAmountDTO> emptyValues;
    HubClient = std::make_unique<TZoru>();
    PedidoAtual = std::make_unique<TRootDTO>();
    emptySku = std::make_unique<TSkuDTO>();
    SkuItemAtual = emptySku.get();
    emptyValues = std::make_unique<TValuesAmountDTO>();
    ValoresItemAtual = emptyValues.get();
}

TJsonDTO::~TJsonDTO() = default;

TRootDTO::TRootDTO()
    : FChannelOut(std::make_unique<TChannelOutDTO>()), FCustomer(std::make_unique<TCustomerDTO>()),
      FSeller(std::make_unique<TSellerDTO>()), FShipping(std::make_unique<TShippingDTO>()),
      FValuesAmount(std::make_unique<TValuesAmountDTO>())
{
}

TRootDTO::~TRootDTO() = default;

const QList<TItemsDTO*>& TRootDTO::Items() const
{
    if (!FItemsBuilt) {
        FItems.clear();
        for (const auto& item : FItemsArray)
            FItems.append(item.get());
        FItemsBuilt = true;
    }
    return FItems;
}

bool parseIsoDateUtc(const QString& text, QDateTime& out)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        out = QDateTime();
        return true;
    }
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        return false;
    // Qt reads a text without an offset as local time; the hub's times without one are UTC.
    static const QRegularExpression offset(QStringLiteral("[T ].*(Z|[+-]\\d\\d(:?\\d\\d)?)$"));
    // Only the zone is replaced, the clock reading stays: 2024-05-01T10:00:00 becomes 10:00 UTC,
    // while 2024-05-01T10:00:00-03:00 skips this and ends as 13:00 UTC. The pattern wants a T or a
    // space first because the bare date 2024-05-01 ends in -01, which would otherwise pass for an
    // offset.
    if (!offset.match(t).hasMatch())
        dt = QDateTime(dt.date(), dt.time(), QTimeZone::utc());
    out = dt.toUTC();
    return true;
}

OrderText::OrderText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    m_json = jsontext::parse(std::string_view(utf8.constData(), size_t(utf8.size())), m_doc);
    if (!m_json || !m_doc.isObject())
        return;
    // The items are made here, where the parse ran: thousands of them would hold up the window.
    for (size_t i = m_doc.keys.size(); i-- > 0;) {
        // Walking from the back makes the last of duplicate "items" keys win. If that one is no
        // array the search still stops, and the document keeps the items it has.
        if (m_doc.keys[i] != QLatin1String("items"))
            continue;
        jsontext::Value& items = m_doc.values[i];
        if (!items.isArray())
            break;
        // Set even for an empty array, so that "items": [] makes fill drop the old items instead
        // of keeping them.
        m_items.emplace();
        for (const jsontext::Value& element : items.items) {
            if (!element.isObject())
                continue;
            auto item = std::make_unique<TItemsDTO>();
            item->fill(element);
            m_items->push_back(std::move(item));
        }
        items.items = {};
        break;
    }
}

OrderText::OrderText(OrderText&&) noexcept = default;
OrderText& OrderText::operator=(OrderText&&) noexcept = default;
OrderText::~OrderText() = default;

OrderText OrderText::readWithoutFreezing(const QString& text)
{
    // Orders of a few kilobytes parse in far less time than a thread takes to start.
    constexpr qsizetype kParseInPlaceChars = 64 * 1024;
    if (text.size() <= kParseInPlaceChars)
        return OrderText(text);
    OrderText order;
    runWithoutFreezing([&order, text] { order = OrderText(text); });
    return order;
}

void TRootDTO::SetAsJson(const QString& text)
{
    fill(OrderText(text));
}

void TRootDTO::fill(OrderText order)
{
    if (!order.m_json)
        return;
    const jsontext::Value& doc = order.m_doc;
    if (doc.type == jsontext::Value::Type::Null)
        return;
    if (!doc.isObject())
        throw ConversionError(QStringLiteral("O RETORNO DA ZORU NÃO É UM PEDIDO VÁLIDO!!!"));

    using namespace dtofield;
    dtofield::record(doc, "channel_out", *FChannelOut);
    dtofield::text(doc, "code", FCode);
    dtofield::record(doc, "customer", *FCustomer);
    // A date that is not a string or cannot be parsed leaves FDate alone; an empty string makes it
    // invalid.
    if (const jsontext::Value* d = doc.member(QStringLiteral("date"));
        d && d->type == jsontext::Value::Type::String)
        parseIsoDateUtc(d->text, FDate);
    if (order.m_items) {
        // The old items go with the old sequence; the list is rebuilt from the new one when read.
        FItems.clear();
        FItemsBuilt = false;
        // Item pointers handed out earlier die here with the old vector, so callers must fetch
        // Items() again after a fill that brought items.
        FItemsArray = std::move(*order.m_items);
    }
    dtofield::record(doc, "seller", *FSeller);
    dtofield::record(doc, "shipping", *FShipping);
    dtofield::text(doc, "status", FStatus);
    dtofield::record(doc, "values_amount", *FValuesAmount);
}

QString TRootDTO::GetAsJson() const
{
    QJsonArray items;
    for (const TItemsDTO* item : Items())
        items.append(item->toJson());
    // An invalid date goes out as an empty string, which parseIsoDateUtc reads back as an invalid
    // date.
    const QJsonObject root{
        {"channel_out", FChannelOut->toJson()},
        {"code", FCode},
        {"customer", FCustomer->toJson()},
        {"date", FDate.isValid() ? FDate.toUTC().toString(Qt::ISODateWithMs) : QString()},
        {"items", items},
        {"seller", FSeller->toJson()},
        {"shipping", FShipping->toJson()},
        {"status", FStatus},
        {"values_amount", FValuesAmount->toJson()},
    };
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}
