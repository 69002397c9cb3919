/*
 * Builds the hub's request URLs from the configured texts of the chosen environment and sorts
 * outcomes into failures and answers. The texts are read on each call, so a changed setting
 * applies from the next URL on.
 */
#include "hub/hub_rules.h"

#include "hub/hub_state.h"

#include <QUrl>

namespace hubrules {

namespace {

// A slash is encoded too: "A/1" becomes "A%2F1".
QString urlPiece(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QString baseUrl(bool production)
{
    return production ? UrlProducao : UrlHomologacao;
}

QString accessKey(bool production)
{
    return production ? ChaveProducao : ChaveHomologacao;
}

QString feedUrl(bool production, const QString& limit)
{
    return baseUrl(production) + QStringLiteral("feed?limit=") + urlPiece(limit);
}

QString feedCommitUrl(bool production)
{
    return baseUrl(production) + QStringLiteral("feed/commit");
}

QString orderUrl(bool production, const QString& orderId, const char* suffix)
{
    return baseUrl(production) + urlPiece(orderId) + QLatin1String(suffix);
}

QString failureText(const hubhttp::Outcome& out, const QString& url, bool accept503)
{
    if (!out.answered())
        return out.error;
    // A 404 passes as an answer, left to the caller.
    if (out.status >= 500 && !(accept503 && out.status == 503))
        return hubhttp::statusFailure(out.status, url);
    return QString();
}

} // namespace hubrules
