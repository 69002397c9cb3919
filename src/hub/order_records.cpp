/*
 * Moves order data between parsed JSON objects and typed records: fill() copies members key by key
 * through the dtofield readers, and toJson() writes the fields back under the same keys. Records
 * that own others pass the nested object down, so one call covers the whole subtree. A missing or
 * unusable member is not reported and the field keeps its value, so a second fill() merges over
 * the first. toJson() writes all its keys, with 0 or an empty text for what did not come.
 */
#include "hub/order_records.h"

#include <cmath>
#include <limits>

namespace dtofield {

namespace {

// Writes out only on success. The callers pass an uninitialised double and read it only after a
// true result.
bool toNumber(const jsontext::Value& v, double& out)
{
    using T = jsontext::Value::Type;
    if (v.type != T::Number && v.type != T::String)
        return false;
    bool ok = false;
    // Surrounding spaces are dropped and the decimal sign is a point whatever the system locale: "
    // 12.50 " gives 12.5, while "12,50" fails.
    const double d = v.text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    out = d;
    return true;
}

} // namespace

// Takes the text as it stands, without trimming or parsing, so a numeric id of 20 digits keeps all
// of them. An empty string is a value too and overwrites the field.
void text(const jsontext::Value& obj, const char* key, QString& field)
{
    using T = jsontext::Value::Type;
    const jsontext::Value* v = obj.member(QLatin1String(key));
    if (v && (v->type == T::String || v->type == T::Number))
        field = v->text;
}

void number(const jsontext::Value& obj, const char* key, double& field)
{
    const jsontext::Value* v = obj.member(QLatin1String(key));
    double d;
    if (v && toNumber(*v, d))
        field = d;
}

// The range is tested on the double before the cast, because converting an out-of-range double to
// an integer is undefined. "3.0" gives 3; 2147483648 leaves the field alone.
void integer(const jsontext::Value& obj, const char* key, qint32& field)
{
    const jsontext::Value* v = obj.member(QLatin1String(key));
    double d;
    // Only a whole number that fits: 2.5 units or 2^40 units are not a quantity.
    if (v && toNumber(*v, d) && d == std::floor(d) && d >= std::numeric_limits<qint32>::min() &&
        d <= std::numeric_limits<qint32>::max())
        field = static_cast<qint32>(d);
}

} // namespace dtofield

using namespace dtofield;

void TValuesAmountDTO::fill(const jsontext::Value& obj)
{
    number(obj, "additional", FAdditional);
    number(obj, "change", FChange);
    number(obj, "discount", FDiscount);
    number(obj, "items", FItems);
    number(obj, "shipping", FShipping);
    number(obj, "total", FTotal);
    number(obj, "unit", FUni);
}

QJsonObject TValuesAmountDTO::toJson() const
{
    return {{"additional", FAdditional}, {"change", FChange}, {"discount", FDiscount}, {"items", FItems},
            {"shipping", FShipping},     {"total", FTotal},   {"unit", FUni}};
}

void TSkuDTO::fill(const jsontext::Value& obj)
{
    text(obj, "sku", FSku);
    text(obj, "ean", FEan);
    text(obj, "external_id", FExternalId);
}

QJsonObject TSkuDTO::toJson() const
{
    return {{"sku", FSku}, {"ean", FEan}, {"external_id", FExternalId}};
}

// The nested records exist from the start, so fill() and toJson() dereference them without a null
// test. Because of the unique_ptr members and the declared destructor, an item can be neither
// copied nor moved.
TItemsDTO::TItemsDTO()
    : FSku(std::make_unique<TSkuDTO>()), FValuesAmount(std::make_unique<TValuesAmountDTO>())
{
}

TItemsDTO::~TItemsDTO() = default;

void TItemsDTO::fill(const jsontext::Value& obj)
{
    text(obj, "external_image_url", FExternalImageUrl);
    text(obj, "external_sku", FExternalSku);
    text(obj, "external_ean", FExternalEan);
    text(obj, "name", FName);
    integer(obj, "quantity", FQuantity);
    // Fills the existing nested record in place, so a pointer taken earlier from Sku() stays
    // valid.
    record(obj, "sku", *FSku);
    record(obj, "values_amount", *FValuesAmount);
}

QJsonObject TItemsDTO::toJson() const
{
    return {{"external_image_url", FExternalImageUrl},
            {"external_sku", FExternalSku},
            {"external_ean", FExternalEan},
            {"name", FName},
            {"quantity", FQuantity},
            {"sku", FSku->toJson()},
            {"values_amount", FValuesAmount->toJson()}};
}

void TCustomerDTO::fill(const jsontext::Value& obj)
{
    text(obj, "document", FDocument);
    text(obj, "email", FEmail);
    text(obj, "name", FName);
}

QJsonObject TCustomerDTO::toJson() const
{
    return {{"document", FDocument}, {"email", FEmail}, {"name", FName}};
}

void TSellerDTO::fill(const jsontext::Value& obj)
{
    text(obj, "document", FDocument);
    text(obj, "name", FName);
    text(obj, "trade_name", FTradeName);
}

QJsonObject TSellerDTO::toJson() const
{
    return {{"document", FDocument}, {"name", FName}, {"trade_name", FTradeName}};
}

void TChannelOutDTO::fill(const jsontext::Value& obj)
{
    text(obj, "name", FName);
}

QJsonObject TChannelOutDTO::toJson() const
{
    return {{"name", FName}};
}

void TAddressDTO::fill(const jsontext::Value& obj)
{
    text(obj, "city", FCity);
    text(obj, "country", FCountry);
    text(obj, "neighborhood", FNeighborhood);
    text(obj, "complement", FComplement);
    // A house number is text here, so "12A" is kept as well as 120.
    text(obj, "number", FNumber);
    text(obj, "reference", FReference);
    text(obj, "state", FState);
    text(obj, "street", FStreet);
    text(obj, "zip_code", FZipCode);
}

QJsonObject TAddressDTO::toJson() const
{
    return {{"city", FCity},
            {"country", FCountry},
            {"neighborhood", FNeighborhood},
            {"complement", FComplement},
            {"number", FNumber},
            {"reference", FReference},
            {"state", FState},
            {"street", FStreet},
            {"zip_code", FZipCode}};
}

TShippingDTO::TShippingDTO() : FAddress(std::make_unique<TAddressDTO>())
{
}

TShippingDTO::~TShippingDTO() = default;

void TShippingDTO::fill(const jsontext::Value& obj)
{
    record(obj, "address", *FAddress);
    text(obj, "responsible", FResponsible);
    text(obj, "type", FTyp);
}

QJsonObject TShippingDTO::toJson() const
{
    return {{"address", FAddress->toJson()}, {"responsible", FResponsible}, {"type", FTyp}};
}
