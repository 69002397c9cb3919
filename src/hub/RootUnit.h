#pragma once

#include "hub/order_records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// Base of the JSON documents: render and parse.
class TJsonDTO {
public:
    virtual ~TJsonDTO();
    virtual QString GetAsJson() const = 0;
    virtual void SetAsJson(const QString& text) = 0;
    QString ToString() const { return GetAsJson(); }
};

// An order answer parsed ahead of the document it goes into, so that a large one can be parsed
// off the window's thread: fill(OrderText(text)) does what SetAsJson(text) does.
class OrderText {
public:
    OrderText() = default;
    explicit OrderText(const QString& text);
    OrderText(OrderText&&) noexcept;
    OrderText& operator=(OrderText&&) noexcept;
    ~OrderText();
    // A large text is parsed on a worker thread while the window keeps painting.
    static OrderText readWithoutFreezing(const QString& text);

private:
    friend class TRootDTO;
    bool m_json = false;
    jsontext::Value m_doc;                                          // without the items' contents
    std::optional<std::vector<std::unique_ptr<TItemsDTO>>> m_items; // "items", when an array
};

// An order as the hub's order read describes it. Every nested record exists from creation.
class TRootDTO : public TJsonDTO {
public:
    TRootDTO();
    ~TRootDTO() override;
    TRootDTO(const TRootDTO&) = delete;
    TRootDTO& operator=(const TRootDTO&) = delete;

    TChannelOutDTO* ChannelOut() const { return FChannelOut.get(); }
    const QString& Code() const { return FCode; }
    TCustomerDTO* Customer() const { return FCustomer.get(); }
    // In UTC; an invalid QDateTime means no date (shown later as 30/12/1899 00:00:00).
    const QDateTime& Date() const { return FDate; }
    TSellerDTO* Seller() const { return FSeller.get(); }
    TShippingDTO* Shipping() const { return FShipping.get(); }
    const QString& Status() const { return FStatus; }
    TValuesAmountDTO* ValuesAmount() const { return FValuesAmount.get(); }

    // The items of the last parse that delivered "items", in order; the document owns them.
    // Built on first read; a later parse that replaces the items rebuilds it on the next read.
    const QList<TItemsDTO*>& Items() const;
    const QList<TItemsDTO*>& GetItems() const { return Items(); }

    // Fills the document from an order JSON object: present keys set their fields, absent keys keep
    // theirs, "items" replaces the item sequence. Empty text, text that is not JSON and JSON null
    // change nothing. Throws ConversionError for a text, number, true, false or array at the top
    // level (the document is unchanged).
    void SetAsJson(const QString& text) override;
    void fill(OrderText order);
    QString GetAsJson() const override;

private:
    std::unique_ptr<TChannelOutDTO> FChannelOut;
    QString FCode;
    std::unique_ptr<TCustomerDTO> FCustomer;
    QDateTime FDate;
    std::vector<std::unique_ptr<TItemsDTO>> FItemsArray;
    mutable QList<TItemsDTO*> FItems;
    mutable bool FItemsBuilt = false;
    std::unique_ptr<TSellerDTO> FSeller;
    std::unique_ptr<TShippingDTO> FShipping;
    QString FStatus;
    std::unique_ptr<TValuesAmountDTO> FValuesAmount;
};

// An ISO 8601 date-time text as a UTC time: an offset is applied, a text without one is taken as
// UTC. Returns false (and leaves `out`) when the text is no date; an empty text gives an invalid
// (zero) date.
bool parseIsoDateUtc(const QString& text, QDateTime& out);

// The shared order document; replaced by the list rebuild and the order load.
extern std::unique_ptr<TRootDTO> PedidoAtual;
// Point at the current item's identifiers and amounts while an order's items are walked; each
// starts at an empty record of its own, created with the main window.
extern TSkuDTO* SkuItemAtual;
extern TValuesAmountDTO* ValoresItemAtual;
// Creates the program-wide objects in their order: hub client, order document, item records.
void createSharedObjects();
