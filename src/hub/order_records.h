#pragma once

#include "hub/json_text.h"

#include <QJsonObject>
#include <QString>
#include <memory>

// The nested records of an order document. Each fills itself from a JSON object by its keys:
// members with other keys are ignored, absent keys and members of the wrong type leave the field
// as it was (a number written as text, "12.50", counts as that number; a number where a text is
// declared counts as its exact decimal text).

class TValuesAmountDTO {
public:
    double Additional() const { return FAdditional; }
    double Change() const { return FChange; }
    double Discount() const { return FDiscount; }
    double Items() const { return FItems; }
    double Shipping() const { return FShipping; }
    double Total() const { return FTotal; }
    double Uni() const { return FUni; }

    void fill(const jsontext::Value& obj);
    QJsonObject toJson() const;

private:
    double FAdditional = 0, FChange = 0, FDiscount = 0, FItems = 0, FShipping = 0, FTotal = 0, FUni = 0;
};

class TSkuDTO {
public:
    const QString& Sku() const { return FSku; }
    const QString& Ean() const { return FEan; }
    const QString& ExternalId() const { return FExternalId; }

    void fill(const jsontext::Value& obj);
    QJsonObject toJson() const;

private:
    QString FSku, FEan, FExternalId;
};

class TItemsDTO {
public:
    TItemsDTO();
    ~TItemsDTO();

    const QString& ExternalImageUrl() const { return FExternalImageUrl; }
    const QString& ExternalSku() const { return FExternalSku; }
    const QString& ExternalEan() const { return FExternalEan; }
    const QString& Name() const { return FName; }
    qint32 Quantity() const { return FQuantity; }
    TSkuDTO* Sku() const { return FSku.get(); }
    TValuesAmountDTO* ValuesAmount() const { return FValuesAmount.get(); }

    void fill(const jsontext::Value& obj);
    QJsonObject toJson() const;

private:
    QString FExternalImageUrl, FExternalSku, FExternalEan, FName;
    qint32 FQuantity = 0;
    std::unique_ptr<TSkuDTO> FSku;
    std::unique_ptr<TValuesAmountDTO> FValuesAmount;
};

class TCustomerDTO {
public:
    const QString& Document() const { return FDocument; }
    const QString& Email() const { return FEmail; }
    const QString& Name() const { return FName; }

    void fill(const jsontext::Value& obj);
    QJsonObject toJson() const;

private:
    QString FDocument, FEmail, FName;
};

class TSellerDTO {
public:
    const QString& Document() const { return FDocument; }
    const QString& Name() const { return FName; }
    const QString& TradeName() const { return FTradeName; }

    void fill(const jsontext::Value& obj);
    QJsonObject toJson() const;

private:
    QString FDocument, FName, FTradeName;
};

class TChannelOutDTO {
public:
    const QString& Name() const { return FName; }

    void fill(const jsontext::Value& obj);
    QJsonObject toJson() const;

private:
    QString FName;
};

class TAddressDTO {
public:
    const QString& City() const { return FCity; }
    const QString& Country() const { return FCountry; }
    const QString& Neighborhood() const { return FNeighborhood; }
    const QString& Complement() const { return FComplement; }
    const QString& Number() const { return FNumber; }
    const QString& Reference() const { return FReference; }
    const QString& State() const { return FState; }
    const QString& Street() const { return FStreet; }
    const QString& ZipCode() const { return FZipCode; }

    void fill(const jsontext::Value& obj);
    QJsonObject toJson() const;

private:
    QString FCity, FCountry, FNeighborhood, FComplement, FNumber, FReference, FState, FStreet, FZipCode;
};

class TShippingDTO {
public:
    TShippingDTO();
    ~TShippingDTO();

    TAddressDTO* Address() const { return FAddress.get(); }
    const QString& Responsible() const { return FResponsible; }
    const QString& Typ() const { return FTyp; }

    void fill(const jsontext::Value& obj);
    QJsonObject toJson() const;

private:
    std::unique_ptr<TAddressDTO> FAddress;
    QString FResponsible, FTyp;
};

// Field readers shared by the records and the root: each sets `field` only when the member is
// present with a usable value.
namespace dtofield {
void text(const jsontext::Value& obj, const char* key, QString& field);
void number(const jsontext::Value& obj, const char* key, double& field);
void integer(const jsontext::Value& obj, const char* key, qint32& field);
template <class Record> void record(const jsontext::Value& obj, const char* key, Record& field)
{
    const jsontext::Value* v = obj.member(QLatin1String(key));
    if (v && v->isObject())
        field.fill(*v);
}
} // namespace dtofield
