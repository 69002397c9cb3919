/*
 * Builds the JSON bodies of hub requests by joining strings, which fixes the key order and spacing
 * exactly as written here. Free texts go through escapeString() inside quotes, so a quote or
 * backslash in a value cannot end its string early; ids go through idValue().
 */
#include "hub/ZoruUNT.h"
#include "hub/json_text.h"

namespace zorubody {

namespace {

// Accepts ASCII digits alone, so a sign, point, space or digit of another script fails. Empty text
// fails too, which makes idValue() write "" instead of leaving the value out.
bool plainDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// An id as a JSON value: the hub's ids are numbers; anything else must not change the body.
QString idValue(const QString& id)
{
    return plainDigits(id) ? id : QStringLiteral("\"%1\"").arg(jsontext::escapeString(id));
}

} // namespace

// The body is an array holding one object: ids 15 and 77 give [ {"id": 15, "order_id": 77} ].
QString commit(const QString& zoruId, const QString& orderId)
{
    return QStringLiteral("[ {\"id\": ") + idValue(zoruId) + QStringLiteral(", \"order_id\": ") +
           idValue(orderId) + QStringLiteral("} ]");
}

QString rastreio(const QString& codigo, const QString& url, const QString& transportadora,
                 const QString& data)
{
    using jsontext::escapeString;
    return QStringLiteral("{ \"track_code\"    : \"") + escapeString(codigo) + QStringLiteral("\", ") +
           QStringLiteral(" \"tracking_url\"  : \"") + escapeString(url) + QStringLiteral("\", ") +
           QStringLiteral(" \"carrier\"       : \"") + escapeString(transportadora) + QStringLiteral("\", ") +
           QStringLiteral(" \"dispatch_date\" : \"") + escapeString(data) + QStringLiteral("\" ") +
           QStringLiteral(" }");
}

QString entrega()
{
    return QStringLiteral("{\"delivery_date\":\"2022-10-11 12:33:00\"}");
}

QString fatura(const QString& numero, const QString& serie, const QString& chave, const QString& pdf,
               const QString& xml)
{
    using jsontext::escapeString;
    // The tabs stand outside the quotes, where JSON ignores them. The number is sent as a string,
    // so 000123 keeps its zeros.
    return QStringLiteral("{  \"number\": \"") + escapeString(numero) + QStringLiteral("\",") +
           QStringLiteral(" \"serie\":\t \"") + escapeString(serie) + QStringLiteral("\" ,") +
           QStringLiteral(" \"key\":\t   \"") + escapeString(chave) + QStringLiteral("\"\t,") +
           QStringLiteral(" \"pdf\":\t   \"") + escapeString(pdf) + QStringLiteral("\" ,") +
           QStringLiteral(" \"xml\":\t   \"") + escapeString(xml) + QStringLiteral("\" ") +
           QStringLiteral(" }");
}

} // namespace zorubody
