/*
 * Turns the order on screen into the values bound for the point of sale, and carries those values
 * to and from the journal's JSON. buildPosOrder reads the detail row and the item rows as
 * displayed texts, converting dates, times and amounts by the locale; one that cannot be read
 * throws, so no partial order comes out. After that the values are final: toJson and fromJson copy
 * them without converting again, and a kept order is later written as it was first built. The two
 * must agree on every key and on the type of NUMERO.
 */
#include "pos/handoff.h"

#include "common/errors.h"
#include "common/text.h"
#include "data/memtable.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace pos {

namespace {

// Tries the program's short date format first and the locale's own short format second. With
// dd/MM/yyyy, "05/03/2024" is 5 March, which buildPosOrder then writes as "03-05-2024".
QDate readDate(const QString& text, const QLocale& locale)
{
    QDate d = locale.toDate(text.trimmed(), shortDateFormat(locale));
    if (!d.isValid())
        d = locale.toDate(text.trimmed(), QLocale::ShortFormat);
    if (!d.isValid())
        throw ConversionError(QStringLiteral("'%1' não é uma data válida.").arg(text));
    return d;
}

// "14h30" gives the groups 14 and 30, and the seconds default to 0. Fewer than two groups or more
// than three leave the time invalid, and so the text is refused.
QTime readTime(const QString& text)
{
    // Whatever the separator, hours, minutes and seconds are the three groups of digits.
    const QStringList parts = text.trimmed().split(QRegularExpression(QStringLiteral("[^0-9]+")));
    QTime t;
    if (parts.size() >= 2 && parts.size() <= 3)
        t = QTime(parts[0].toInt(), parts[1].toInt(), parts.size() == 3 ? parts[2].toInt() : 0);
    // toInt() gives 0 for an empty group, so "14:30:" would pass as 14:30:00; this check refuses
    // it, as it does a group of more than two digits such as "014".
    bool digits = true;
    for (const QString& p : parts)
        digits = digits && !p.isEmpty() && p.size() <= 2;
    if (!digits || !t.isValid())
        throw ConversionError(QStringLiteral("'%1' não é uma hora válida.").arg(text));
    return t;
}

// Each apostrophe becomes a full stop. Only the document and the item image pass through here; the
// other texts go on unchanged.
QString withoutQuotes(const QString& text)
{
    QString s = text;
    return s.replace(QLatin1Char('\''), QLatin1Char('.'));
}

} // namespace

// "R$ 1.234,56" loses its sign and blanks before moneyValue reads the rest by the locale. The
// error quotes the text as it came, not the stripped copy.
double amountValue(const QString& text, const QLocale& locale)
{
    QString t = text;
    t.remove(QStringLiteral("R$"), Qt::CaseInsensitive);
    bool ok = false;
    const double v = moneyValue(t.trimmed(), locale, &ok);
    if (!ok)
        throw ConversionError(QStringLiteral("'%1' não é um valor válido.").arg(text));
    return v;
}

// The comparison is exact, letter case included: "criado" or an empty text gives PAYMENT_APPROVED.
QString posStatus(const QString& orderStatusText)
{
    return orderStatusText == QLatin1String("Criado") ? QStringLiteral("CREATED")
                                                      : QStringLiteral("PAYMENT_APPROVED");
}

// Moves the cursors of both tables: `detalhes` ends on its first row and `itens` past its last.
// The caller supplies `now`, so every text made from it names the same moment.
PosOrder buildPosOrder(MemTable& detalhes, MemTable& itens, const QString& orderId,
                       const QString& orderStatusText, const QDateTime& now, const QLocale& locale)
{
    detalhes.first();
    if (detalhes.eof())
        throw ConversionError(QStringLiteral("NENHUM PEDIDO CARREGADO PARA ENVIAR AO PDV!!!"));
    auto d = [&](const char* field) { return detalhes.value(QLatin1String(field)); };

    PosOrder p;
    // This CODIGO is the hub order's and goes to the ID column; the row's own CODIGO is drawn from
    // the generator when it is inserted.
    p.id = d("CODIGO");
    p.orderId = orderId;
    p.cliente = d("CLIENTE");
    p.email = d("EMAIL");
    p.cpf = withoutQuotes(d("DOCUMENTO"));
    p.endereco = d("ENDERECO");
    // The house number goes unchanged when it holds a digit; without one the integer 0.
    const QString numero = d("NUMERO");
    // Trimming serves only the test; a number that passes is kept with its blanks. The variant's
    // type matters later, as it decides whether NUMERO is bound as a text or as an integer.
    if (ExtraiNumero(numero.trimmed()).isEmpty())
        p.numero = QVariant(qint64(0));
    else
        p.numero = numero;
    p.bairro = d("BAIRRO");
    p.cidade = d("CIDADE");
    p.cep = d("CEP");
    p.estado = d("ESTADO");
    p.status = posStatus(orderStatusText);
    // Dates and times go as texts the server converts (month first).
    p.data = readDate(d("DATA"), locale).toString(QStringLiteral("MM-dd-yyyy"));
    p.hora = readTime(d("HORA")).toString(QStringLiteral("HH:mm:ss"));
    p.valorTotal = amountValue(d("TOTAL"), locale);
    // Month first, like DATA, while the note in OBS has the day first: on 5 March 2024 this begins
    // "03-05-2024" and the note says "05/03/2024".
    p.ciradoEm = now.toString(QStringLiteral("MM-dd-yyyy  HH:mm:ss"));
    p.desconto = amountValue(d("DESCONTO"), locale);
    p.obs = QStringLiteral("PEDIDO FATURADO (DATA HORA DO DISPOSITIVO) EM: ") +
            now.date().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" AS: ") +
            now.time().toString(QStringLiteral("HH:mm:ss"));
    p.json = d("JSON");
    p.acressimo = amountValue(d("ACRESSIMO"), locale);
    p.troco = amountValue(d("TROCO"), locale);
    p.taxaEntrega = amountValue(d("ENTREGA"), locale);
    p.complemento = d("COMPLEMENTO");
    p.marketplace = d("APP");

    for (itens.first(); !itens.eof(); itens.next()) {
        auto v = [&](const char* field) { return itens.value(QLatin1String(field)); };
        PosItem i;
        // The quantity is read before the rest, so a row left out cannot stop the order with
        // another bad amount; a quantity that cannot be read still does. 0,5 is left out and 1,5
        // is kept whole.
        i.quantidade = amountValue(v("QTD"), locale);
        if (i.quantidade < 1)
            continue;
        i.codApi = v("COD_API");
        i.sku = v("COD_INT");
        i.ean = v("EAN");
        i.descricao = v("NOME");
        i.valorUnitario = amountValue(v("VALOR"), locale);
        i.subtotal = amountValue(v("SUBTOTAL"), locale);
        i.desconto = amountValue(v("DESC_ITEM"), locale);
        i.taxaEntrega = amountValue(v("ENTREGA_ITEM"), locale);
        i.acressimo = amountValue(v("ACRESSIMO_ITEM"), locale);
        i.totalItem = amountValue(v("TOTAL_ITEM"), locale);
        i.imagem = withoutQuotes(v("IMAGEM"));
        p.itens.push_back(i);
    }
    return p;
}

// ---- The recovery file's form of an order.

QJsonObject PosOrder::toJson() const
{
    // These keys are the format of entries already on disk. Renaming one here and in fromJson
    // would make older entries read back empty or 0 in that field, without an error.
    QJsonObject o{{QStringLiteral("ID"), id},
                  {QStringLiteral("ORDER_ID"), orderId},
                  {QStringLiteral("CLIENTE"), cliente},
                  {QStringLiteral("EMAIL"), email},
                  {QStringLiteral("CPF"), cpf},
                  {QStringLiteral("ENDERECO"), endereco},
                  {QStringLiteral("BAIRRO"), bairro},
                  {QStringLiteral("CIDADE"), cidade},
                  {QStringLiteral("CEP"), cep},
                  {QStringLiteral("ESTADO"), estado},
                  {QStringLiteral("STATUS"), status},
                  {QStringLiteral("DATA"), data},
                  {QStringLiteral("HORA"), hora},
                  {QStringLiteral("CIRADO_EM"), ciradoEm},
                  {QStringLiteral("OBS"), obs},
                  {QStringLiteral("JSON"), json},
                  {QStringLiteral("COMPLEMENTO"), complemento},
                  {QStringLiteral("MARKETPLACE"), marketplace},
                  {QStringLiteral("VALORTOTAL"), valorTotal},
                  {QStringLiteral("DESCONTO"), desconto},
                  {QStringLiteral("ACRESSIMO"), acressimo},
                  {QStringLiteral("TROCO"), troco},
                  {QStringLiteral("TAXAENTREGA"), taxaEntrega}};
    // A text number stays a JSON string and the integer 0 a JSON number, which is how fromJson
    // tells them apart.
    if (numero.typeId() == QMetaType::QString)
        o.insert(QStringLiteral("NUMERO"), numero.toString());
    else
        o.insert(QStringLiteral("NUMERO"), numero.toLongLong());
    // Items are stored in order, and an order without items gets an empty array.
    QJsonArray a;
    for (const PosItem& i : itens)
        a.append(QJsonObject{{QStringLiteral("COD_API"), i.codApi},
                             {QStringLiteral("SKU"), i.sku},
                             {QStringLiteral("EAN"), i.ean},
                             {QStringLiteral("DESCRICAO"), i.descricao},
                             {QStringLiteral("IMAGEM"), i.imagem},
                             {QStringLiteral("VALORUNITARIO"), i.valorUnitario},
                             {QStringLiteral("QUANTIDADE"), i.quantidade},
                             {QStringLiteral("SUBTOTAL"), i.subtotal},
                             {QStringLiteral("DESCONTO"), i.desconto},
                             {QStringLiteral("TAXAENTREGA"), i.taxaEntrega},
                             {QStringLiteral("ACRESSIMO"), i.acressimo},
                             {QStringLiteral("TOTALITEM"), i.totalItem}});
    o.insert(QStringLiteral("ITENS"), a);
    return o;
}

// Reads back what toJson wrote. It does not throw: a missing key or one of another type gives an
// empty text or 0, so a caller that needs a complete order must check it.
PosOrder PosOrder::fromJson(const QJsonObject& o)
{
    auto s = [&](const char* k) { return o.value(QLatin1String(k)).toString(); };
    auto n = [&](const char* k) { return o.value(QLatin1String(k)).toDouble(); };
    PosOrder p;
    p.id = s("ID");
    p.orderId = s("ORDER_ID");
    p.cliente = s("CLIENTE");
    p.email = s("EMAIL");
    p.cpf = s("CPF");
    p.endereco = s("ENDERECO");
    p.bairro = s("BAIRRO");
    p.cidade = s("CIDADE");
    p.cep = s("CEP");
    p.estado = s("ESTADO");
    p.status = s("STATUS");
    p.data = s("DATA");
    p.hora = s("HORA");
    p.ciradoEm = s("CIRADO_EM");
    p.obs = s("OBS");
    p.json = s("JSON");
    p.complemento = s("COMPLEMENTO");
    p.marketplace = s("MARKETPLACE");
    p.valorTotal = n("VALORTOTAL");
    p.desconto = n("DESCONTO");
    p.acressimo = n("ACRESSIMO");
    p.troco = n("TROCO");
    p.taxaEntrega = n("TAXAENTREGA");
    const QJsonValue numero = o.value(QLatin1String("NUMERO"));
    // A missing NUMERO becomes the integer 0, the same value buildPosOrder gives an address
    // without a number.
    p.numero = numero.isString() ? QVariant(numero.toString()) : QVariant(qint64(numero.toInteger()));
    // The items are taken as stored; the quantity limit was applied when the order was built and
    // is not applied again.
    for (const QJsonValue& v : o.value(QLatin1String("ITENS")).toArray()) {
        const QJsonObject io = v.toObject();
        auto is = [&](const char* k) { return io.value(QLatin1String(k)).toString(); };
        auto in = [&](const char* k) { return io.value(QLatin1String(k)).toDouble(); };
        PosItem i;
        i.codApi = is("COD_API");
        i.sku = is("SKU");
        i.ean = is("EAN");
        i.descricao = is("DESCRICAO");
        i.imagem = is("IMAGEM");
        i.valorUnitario = in("VALORUNITARIO");
        i.quantidade = in("QUANTIDADE");
        i.subtotal = in("SUBTOTAL");
        i.desconto = in("DESCONTO");
        i.taxaEntrega = in("TAXAENTREGA");
        i.acressimo = in("ACRESSIMO");
        i.totalItem = in("TOTALITEM");
        p.itens.push_back(i);
    }
    return p;
}

} // namespace pos
