/*
 * Turns an order document into the text records of two tables, and those records into the captions
 * of the details panel. detailValues and itemValues build lists of strings in the order of
 * detailFields and itemFields; writeDetailTable and writeItemTable then redefine the table and
 * store those lists by position. panelCaptions and itemDetailsLine read the tables back and never
 * touch the document, so the tables must be written first. Number texts depend on the locale,
 * which has to be the same for writing and reading.
 */
#include "ui/order_detail.h"

#include "common/text.h"
#include "hub/RootUnit.h"

#include <QDate>
#include <QTime>

namespace orderdetail {

namespace {

using Kind = MemTable::Kind;

// Stands in for an empty street, neighbourhood or city.
const QString kRetirada = QStringLiteral("Retirada no Local");

// The amount captions of the panel, with the blanks that line the amounts up on the printout.
const QString kValorPedido = QStringLiteral(" + Valor do Pedido: ");
const QString kTaxaEntrega = QStringLiteral(" + Taxa de Entrega: ");
const QString kTaxaAdicional = QStringLiteral(" + Taxa Adicional:    ");
const QString kDesconto = QStringLiteral(" - Desconto:            ");
const QString kTroco = QStringLiteral(" - Valor de troco:     ");
const QString kTotal = QStringLiteral(" TOTAL:          ");

// Only an empty text takes the fallback; a text of blanks is kept.
QString orDefault(const QString& value, const QString& fallback)
{
    return value.isEmpty() ? fallback : value;
}

// The table is closed before its fields are dropped and opened only once the new ones are all
// there.
void define(MemTable& table, const std::vector<FieldSpec>& fields)
{
    table.close();
    table.clearFields();
    for (const FieldSpec& f : fields)
        table.addField(QLatin1String(f.name), f.size, f.kind);
    table.open();
}

// Values are matched to fields by position alone, and the shorter list ends the loop: surplus
// values are ignored and surplus fields are not set.
void writeRecord(MemTable& table, const std::vector<FieldSpec>& fields, const QStringList& values)
{
    table.append();
    for (size_t i = 0; i < fields.size() && i < static_cast<size_t>(values.size()); ++i)
        table.setValue(QLatin1String(fields[i].name), values[static_cast<qsizetype>(i)]);
    table.post();
}

// Rounds a plain decimal text (digits, optional point) to `places` decimals, an exact half going
// to the even neighbour. Works on the decimal digits, so 2.00005 is a half, as written.
QString roundDecimalText(QString text, int places)
{
    // The sign is set aside so that rounding works on the magnitude, the same way for negative and
    // positive numbers.
    bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    QString intPart = dot < 0 ? text : text.left(dot);
    QString frac = dot < 0 ? QString() : text.mid(dot + 1);
    // A fraction that already fits skips the rounding and only loses its trailing zeros below.
    if (frac.size() > places) {
        const QString rest = frac.mid(places);
        frac.truncate(places);
        const QChar first = rest.at(0);
        bool tail = false;
        for (qsizetype i = 1; i < rest.size(); ++i)
            tail = tail || rest.at(i) != QLatin1Char('0');
        // The last kept digit decides an exact half. It comes from the integer part when no
        // decimals are kept.
        const QChar last = frac.isEmpty() ? intPart.back() : frac.back();
        // For 2.00005 at four places the rest is a lone 5 and the last kept digit is 0, which is
        // even, so it stays 2. For 2.00015 the last digit is 1, so it goes up to 2.0002.
        const bool up =
            first > QLatin1Char('5') || (first == QLatin1Char('5') && (tail || (last.digitValue() % 2)));
        if (up) {
            // Both parts are joined so that a carry can run across the decimal point. At four
            // places 9.99996 becomes 99999, then 00000, and the leading 1 makes 100000.
            QString digits = intPart + frac;
            qsizetype i = digits.size() - 1;
            while (i >= 0 && digits.at(i) == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
                --i;
            }
            if (i < 0)
                digits.prepend(QLatin1Char('1'));
            else
                digits[i] = QChar(digits.at(i).unicode() + 1);
            // The fraction keeps its length, so an extra digit from the carry lands in the integer
            // part: 100000 splits into 10 and 0000.
            intPart = digits.left(digits.size() - frac.size());
            frac = digits.right(frac.size());
        }
    }
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    // A negative number that rounds to nothing loses its sign: -0.00001 at four places gives 0,
    // not -0.
    if (intPart.count(QLatin1Char('0')) == intPart.size() && frac.isEmpty())
        negative = false;
    QString out = (negative ? QStringLiteral("-") : QString()) + intPart;
    if (!frac.isEmpty())
        out += QLatin1Char('.') + frac;
    return out;
}

} // namespace

const std::vector<FieldSpec>& detailFields()
{
    // CODIGO holds the hub's whole order code (codes of 13 and more characters are common), as wide
    // as the point of sale's ID column it is written into: cut to ten characters, the codes of
    // one channel and month would all read the same there.
    static const std::vector<FieldSpec> fields{
        {"CODIGO", 30, Kind::Text},       {"DATA", 10, Kind::Text},       {"HORA", 8, Kind::Text},
        {"CLIENTE", 80, Kind::Text},      {"DOCUMENTO", 20, Kind::Text},  {"EMAIL", 50, Kind::Text},
        {"ENTREGA_TIPO", 15, Kind::Text}, {"ENTREGADOR", 15, Kind::Text}, {"CEP", 10, Kind::Text},
        {"ENDERECO", 40, Kind::Text},     {"NUMERO", 10, Kind::Text},     {"BAIRRO", 30, Kind::Text},
        {"COMPLEMENTO", 30, Kind::Text},  {"CIDADE", 30, Kind::Text},     {"ESTADO", 2, Kind::Text},
        {"REFERENCIA", 30, Kind::Text},   {"ENTREGA", 10, Kind::Money},   {"DESCONTO", 10, Kind::Money},
        {"ACRESSIMO", 10, Kind::Money},   {"SUBTOTAL", 10, Kind::Money},  {"TROCO", 10, Kind::Money},
        {"TOTAL", 10, Kind::Money},       {"STATUS", 20, Kind::Text},     {"VENDEDOR", 30, Kind::Text},
        {"APP", 30, Kind::Text},          {"JSON", 0, Kind::Memo},
    };
    return fields;
}

// The order here is a contract with itemValues, which also takes the width of COD_API from the
// first entry. Moving a field means moving its value as well.
const std::vector<FieldSpec>& itemFields()
{
    static const std::vector<FieldSpec> fields{
        {"COD_API", 45, Kind::Text},       {"COD_INT", 20, Kind::Text},
        {"EAN", 20, Kind::Text},           {"NOME", 100, Kind::Text},
        {"VALOR", 10, Kind::Text},         {"QTD", 10, Kind::Text},
        {"SUBTOTAL", 10, Kind::Money},     {"DESC_ITEM", 10, Kind::Money},
        {"ENTREGA_ITEM", 10, Kind::Money}, {"ACRESSIMO_ITEM", 10, Kind::Money},
        {"TOTAL_ITEM", 10, Kind::Money},   {"IMAGEM", 600, Kind::Text},
        {"EXTERNAL_SKU", 50, Kind::Text},  {"EXTERNAL_EAN", 50, Kind::Text},
    };
    return fields;
}

void defineDetailTable(MemTable& table)
{
    define(table, detailFields());
}

void defineItemTable(MemTable& table)
{
    define(table, itemFields());
}

QStringList detailValues(const TRootDTO& order, const QString& json, const QLocale& locale)
{
    // No date is the zero of the date-and-time scale.
    const QDateTime when =
        order.Date().isValid() ? order.Date() : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    // The shipping, its address, the amounts, the customer, the seller and the outgoing channel
    // are dereferenced without a test, so the document must have them all.
    const TAddressDTO& address = *order.Shipping()->Address();
    const TValuesAmountDTO& amounts = *order.ValuesAmount();
    const QString numero = ExtraiNumero(address.Number());
    // One entry for each field of detailFields, in the same order. An entry added or moved on one
    // side only would put the later values under the wrong names.
    QStringList values{
        order.Code(),
        dateText(when.date(), locale),
        timeText(when.time(), locale),
        order.Customer()->Name(),
        order.Customer()->Document(),
        order.Customer()->Email(),
        order.Shipping()->Typ(),
        order.Shipping()->Responsible(),
        orDefault(address.ZipCode(), QStringLiteral("00000-000")),
        orDefault(address.Street(), kRetirada),
        numero.isEmpty() ? QStringLiteral("0") : numero,
        orDefault(address.Neighborhood(), kRetirada),
        address.Complement(),
        orDefault(address.City(), kRetirada),
        orDefault(address.State(), QStringLiteral("XX")),
        address.Reference(),
        moneyText(amounts.Shipping(), locale),
        moneyText(amounts.Discount(), locale),
        moneyText(amounts.Additional(), locale),
        moneyText(amounts.Items(), locale),
        moneyText(amounts.Change(), locale),
        moneyText(amounts.Total(), locale),
        order.Status(),
        order.Seller()->Name(),
        order.ChannelOut()->Name(),
        jsonLatin1(json),
    };
    for (QString& v : values)
        v = latin1Safe(v);
    return values;
}

ItemCodes itemCodes(const QString& channel, const QString& externalEan, const QString& sku,
                    const QString& skuEan, const QString& codApi)
{
    // On this channel both codes are the external EAN, even when it is empty; the fallbacks below
    // do not apply.
    if (channel == QLatin1String("Vupt Market"))
        return {externalEan, externalEan};
    // COD_INT prefers the SKU and EAN prefers the SKU's EAN; each falls back to the other before
    // codApi. With SKU A1 and no EAN both become A1; with neither, both become codApi.
    return {!sku.isEmpty()      ? sku
            : !skuEan.isEmpty() ? skuEan
                                : codApi,
            !skuEan.isEmpty() ? skuEan
            : !sku.isEmpty()  ? sku
                              : codApi};
}

QList<QStringList> itemValues(const TRootDTO& order, const QLocale& locale)
{
    // Kept so that the two shared pointers can be put back after the loop has moved them from item
    // to item.
    TSkuDTO* const skuBefore = SkuItemAtual;
    TValuesAmountDTO* const valuesBefore = ValoresItemAtual;
    const int codApiSize = itemFields()[0].size;
    QList<QStringList> records;
    for (const TItemsDTO* item : order.Items()) {
        SkuItemAtual = item->Sku();
        ValoresItemAtual = item->ValuesAmount();
        const TValuesAmountDTO& amounts = *ValoresItemAtual;
        // The fallback code is COD_API as stored, that is already cut to its field.
        const QString codApi = latin1Safe(item->ExternalSku()).left(codApiSize);
        const ItemCodes codes = itemCodes(order.ChannelOut()->Name(), item->ExternalEan(),
                                          SkuItemAtual->Sku(), SkuItemAtual->Ean(), codApi);
        // Follows itemFields position by position. The subtotal is the quantity times the
        // unrounded unit price, not the four-place text stored in VALOR. The external SKU is
        // written twice, as COD_API and as EXTERNAL_SKU.
        QStringList values{
            item->ExternalSku(),
            codes.codInt,
            codes.ean,
            item->Name(),
            valorText(amounts.Uni(), locale),
            QString::number(item->Quantity()),
            moneyText(item->Quantity() * amounts.Uni(), locale),
            moneyText(amounts.Discount(), locale),
            moneyText(amounts.Shipping(), locale),
            moneyText(amounts.Additional(), locale),
            moneyText(amounts.Total(), locale),
            item->ExternalImageUrl(),
            item->ExternalSku(),
            item->ExternalEan(),
        };
        // Runs after the codes were chosen, so codes taken from the SKU are converted here too.
        for (QString& v : values)
            v = latin1Safe(v);
        records << values;
    }
    // The item parts belong to a document that will be released; leave nothing pointing there.
    SkuItemAtual = skuBefore;
    ValoresItemAtual = valuesBefore;
    return records;
}

void writeDetailTable(MemTable& table, const QStringList& values)
{
    defineDetailTable(table);
    writeRecord(table, detailFields(), values);
}

// An order without items leaves the table open with its fields defined and no records.
void writeItemTable(MemTable& table, const QList<QStringList>& records)
{
    defineItemTable(table);
    for (const QStringList& values : records)
        writeRecord(table, itemFields(), values);
}

QString valorText(double value, const QLocale& locale)
{
    // The shortest decimal text that reads back as this number: the digits the hub sent.
    const QString plain = roundDecimalText(QString::number(value, 'f', QLocale::FloatingPointShortest), 4);
    QString out = plain;
    // The locale's signs go in after the rounding, because roundDecimalText understands only a
    // point and a plain minus. With a decimal comma, 3.14159 is rounded to 3.1416 and becomes
    // 3,1416.
    out.replace(QLatin1Char('.'), locale.decimalPoint());
    out.replace(QLatin1Char('-'), locale.negativeSign());
    return out;
}

// Reads the table's current record, so that must be the order's record. Money fields already hold
// formatted text and are only joined to their titles.
PanelCaptions panelCaptions(const MemTable& d)
{
    auto v = [&d](const char* field) { return d.value(QLatin1String(field)); };
    PanelCaptions c;
    c.pedido = v("CODIGO") + QStringLiteral(" | ") + v("APP");
    c.realizadoEm = QStringLiteral("Pedido Realizado em ") + v("DATA") + QStringLiteral(" ás ") + v("HORA");
    c.nome = v("CLIENTE");
    c.endereco = v("ENDERECO") + QStringLiteral(", ") + v("NUMERO") + QStringLiteral(" - ") + v("BAIRRO");
    c.cidadeUfCep = v("CIDADE") + QStringLiteral(" - ") + v("ESTADO") + QStringLiteral(" | CEP: ") + v("CEP");
    c.valorPedido = kValorPedido + v("SUBTOTAL");
    c.taxaEntrega = kTaxaEntrega + v("ENTREGA");
    c.taxaAdicional = kTaxaAdicional + v("ACRESSIMO");
    c.desconto = kDesconto + v("DESCONTO");
    c.troco = kTroco + v("TROCO");
    c.total = kTotal + v("TOTAL");
    return c;
}

// The fields not set here stay empty strings, which clears the order's header on the panel.
PanelCaptions blankPanelCaptions()
{
    PanelCaptions c;
    c.valorPedido = kValorPedido;
    c.taxaEntrega = kTaxaEntrega;
    c.taxaAdicional = kTaxaAdicional;
    c.desconto = kDesconto;
    c.troco = kTroco;
    c.total = kTotal;
    return c;
}

QString itemDetailsLine(const MemTable& items, int recNo, const QLocale& locale)
{
    const auto field = [&items, recNo](const char* name) {
        return items.valueAt(recNo, QLatin1String(name));
    };
    // VALOR is stored as a plain number text, so it is parsed and formatted as money here: 2,5
    // becomes R$ 2,50. The locale must match the one that wrote it. DESC_ITEM is already money
    // text.
    return QStringLiteral("EAN: ") + field("EAN") + QStringLiteral(" | ") + field("QTD") +
           QStringLiteral("x | ") + moneyText(moneyValue(field("VALOR"), locale), locale) +
           QStringLiteral(" | Desc: ") + field("DESC_ITEM");
}

} // namespace orderdetail
