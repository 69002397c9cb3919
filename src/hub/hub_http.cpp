#include "hub/hub_http.h"

#include "common/errors.h"
#include "common/wait.h"
#include "hub/hub_state.h"
#include "hub/json_text.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>
#include <memory>

namespace hubhttp {

namespace {

int g_timeoutMs = 30000;
QPointer<QNetworkAccessManager> g_manager;
QList<QSslCertificate> g_lastExtra;

QNetworkAccessManager& manager()
{
    if (!g_manager)
        g_manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *g_manager;
}

QSslConfiguration sslConfiguration()
{
    QList<QSslCertificate> extra;
    if (!CertificadoExtra.isEmpty()) {
        QFile file(CertificadoExtra);
        if (file.open(QIODevice::ReadOnly))
            extra = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
        if (extra.isEmpty())
            throw HubError(QStringLiteral("CERTIFICADO EXTRA DO ZORU NÃO PÔDE SER LIDO:\r%1\r"
                                          "VERIFIQUE NAS CONFIGURAÇÕES!!!")
                               .arg(CertificadoExtra));
    }
    // Connections kept alive were verified against the old trust list: start afresh.
    if (extra != g_lastExtra) {
        manager().clearConnectionCache();
        g_lastExtra = extra;
    }
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return conf;
}

QString failureText(QNetworkReply::NetworkError code, const QString& detail)
{
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("SEM RESPOSTA (CONEXÃO RECUSADA)");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("SEM RESPOSTA (SERVIDOR NÃO ENCONTRADO)");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("SEM RESPOSTA (CONEXÃO ENCERRADA PELO SERVIDOR)");
    case QNetworkReply::OperationCanceledError: // the transfer time-out aborts the reply
    case QNetworkReply::TimeoutError:
        return QStringLiteral("TEMPO DE ESPERA ESGOTADO (%1 s SEM RESPOSTA)").arg(g_timeoutMs / 1000.0);
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("CONEXÃO SEGURA RECUSADA (%1)").arg(detail);
    default:
        return QStringLiteral("SEM RESPOSTA (%1)").arg(detail);
    }
}

} // namespace

bool g_turnTaken = false;

Turn::Turn()
{
    if (g_turnTaken)
        throw HubError(QStringLiteral("OUTRA CONSULTA AO ZORU AINDA ESTÁ EM ANDAMENTO.\r"
                                      "AGUARDE E TENTE NOVAMENTE!!!"));
    g_turnTaken = true;
}

Turn::~Turn()
{
    g_turnTaken = false;
}

bool Turn::taken()
{
    return g_turnTaken;
}

QString compactJson(const QByteArray& body)
{
    QByteArray out;
    if (!jsontext::compact(std::string_view(body.constData(), size_t(body.size())), out))
        return QString();
    return QString::fromUtf8(out);
}

QString statusFailure(int status, const QString& url)
{
    return QStringLiteral("FALHA AO FALAR COM O ZORU: O SERVIDOR RESPONDEU COM O STATUS %1.\rURL: %2")
        .arg(status)
        .arg(shownUrl(url));
}

void dropConnections()
{
    if (g_manager)
        g_manager->clearConnectionCache();
}

void setTimeoutMs(int ms)
{
    g_timeoutMs = ms;
}

int timeoutMs()
{
    return g_timeoutMs;
}

void checkToken(const QString& token)
{
    for (const QChar c : token) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            throw HubError(QStringLiteral("A CHAVE DA API CONTÉM CARACTERES INVÁLIDOS\r(QUEBRA DE LINHA OU "
                                          "CONTROLE).\rPOR FAVOR VERIFIQUE NAS CONFIGURAÇÕES!!!"));
    }
}

QString shownUrl(const QString& url)
{
    const QUrl u(url);
    return u.isValid() ? u.toString(QUrl::RemoveUserInfo) : url;
}

void start(const QByteArray& verb, const QString& url, const QString& token, const QByteArray* body,
           std::function<void(const Outcome&)> onDone)
{
    checkToken(token);
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("integration-token", token.toUtf8());
    if (body)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(g_timeoutMs);
    // Nothing survives from one operation to the next: no cookie is sent or kept.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (request.url().scheme() == QLatin1String("https"))
        request.setSslConfiguration(sslConfiguration());

    QNetworkReply* reply =
        body ? manager().sendCustomRequest(request, verb, *body) : manager().sendCustomRequest(request, verb);
    auto sslDetail = std::make_shared<QString>();
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [sslDetail](const QList<QSslError>& errors) {
        if (!errors.isEmpty())
            *sslDetail = errors.first().errorString();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, url, sslDetail, onDone] {
        Outcome out;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A body cut off, a time-out or a reset after the status line is no answer: only a
        // reply that finished without a transport error is one (HTTP statuses come as errors of
        // the content, protocol and server ranges). A reply can also finish without an error
        // short of the announced length (the close came with the last bytes): no answer either.
        QNetworkReply::NetworkError error = reply->error();
        const QByteArray body = reply->readAll();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (error == QNetworkReply::NoError && length.isValid() && reply->rawHeader("Content-Encoding").isEmpty() &&
            body.size() < length.toLongLong())
            error = QNetworkReply::RemoteHostClosedError;
        const bool transportFailed = (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
                                     error == QNetworkReply::ProtocolFailure;
        if (status.isValid() && status.toInt() > 0 && !transportFailed) {
            out.status = status.toInt();
            out.body = body;
        } else {
            const QString detail = sslDetail->isEmpty() ? reply->errorString() : *sslDetail;
            out.error = QStringLiteral("FALHA AO FALAR COM O ZORU: %1.\rURL: %2")
                            .arg(failureText(error, detail), shownUrl(url));
        }
        reply->deleteLater();
        onDone(out);
    });
}

Outcome send(const QByteArray& verb, const QString& url, const QString& token, const QByteArray* body)
{
    Outcome out;
    waitForSignal([&](const std::function<void()>& done) {
        start(verb, url, token, body, [&out, done](const Outcome& o) {
            out = o;
            done();
        });
    });
    return out;
}

} // namespace hubhttp
