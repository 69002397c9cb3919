#include "hub/hub_http.h"

#include "common/diag_log.h"
#include "common/errors.h"
#include "common/wait.h"
#include "hub/hub_state.h"
#include "hub/hub_tls.h"
#include "hub/json_text.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <memory>

namespace hubhttp {

namespace {

int g_timeoutMs = kIdleTimeoutMs;
int g_deadlineMs = kDeadlineMs;
QPointer<QNetworkAccessManager> g_manager;
QHash<QString, bool> g_multiplexed;

QString originOf(const QUrl& url)
{
    return url.scheme() + QLatin1String("://") + url.host() + QLatin1Char(':') +
           QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

QNetworkAccessManager& manager()
{
    if (!g_manager)
        g_manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *g_manager;
}

QSslConfiguration sslConfiguration()
{
    bool trustChanged = false;
    QSslConfiguration conf = hubtls::configuration(&trustChanged);
    // Connections kept alive were verified against the old trust list: start afresh.
    if (trustChanged)
        manager().clearConnectionCache();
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
        return QStringLiteral("CONEXÃO SEGURA RECUSADA (%1)").arg(detail.toUpper());
    default:
        return QStringLiteral("SEM RESPOSTA (%1)").arg(detail.toUpper());
    }
}

// What failed in a refused TLS handshake, as the operator can act on it: a certificate that would
// be trusted but for its dates points at this workstation's clock; anything else (another CA, as a
// proxy that opens TLS presents, or another host name) at the certificate itself.
QString tlsCause(const QList<QSslError>& errors)
{
    if (errors.isEmpty())
        return QString();
    const bool onlyDates = std::all_of(errors.begin(), errors.end(), [](const QSslError& e) {
        return e.error() == QSslError::CertificateExpired || e.error() == QSslError::CertificateNotYetValid;
    });
    return onlyDates ? QString::fromUtf8(kCauseClock) : QString::fromUtf8(kCauseUntrusted);
}

// Failures where the request never left this machine: nothing reached the hub.
bool certainlyNotSent(QNetworkReply::NetworkError code)
{
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProtocolUnknownError:
        return true;
    default:
        return false;
    }
}

// Bodies up to this size are compacted where they arrive; larger ones would hold the window up.
constexpr qsizetype kCompactInPlaceBytes = 64 * 1024;
// The most of a body that waits to be taken at a time, so no one piece takes long to copy.
constexpr qint64 kReadPieceBytes = 256 * 1024;

QString overDeadlineText(int deadlineMs, const QString& url)
{
    return QStringLiteral("FALHA AO FALAR COM A ZORU: A RESPOSTA NÃO SE COMPLETOU EM %1 s.\rURL: %2")
        .arg(deadlineMs / 1000.0)
        .arg(shownUrl(url));
}

QString tooLargeText(const QString& url)
{
    return QStringLiteral("FALHA AO FALAR COM A ZORU: A RESPOSTA PASSOU DO LIMITE DE %1 MB E FOI "
                          "RECUSADA.\rURL: %2")
        .arg(kMaxAnswerBytes / (1024 * 1024))
        .arg(shownUrl(url));
}

// Hands the outcome over with its body compacted and frees the reply; a large body is compacted on
// a pool thread and the outcome comes back to this (the window's) thread. The reply lives until
// then: cancel() freeing it meanwhile drops the outcome.
void deliver(Outcome out, QNetworkReply* reply, const std::function<void(const Outcome&)>& onDone)
{
    if (!out.answered() || out.body.size() <= kCompactInPlaceBytes) {
        reply->deleteLater();
        if (out.answered())
            out.json = compactJson(out.body);
        onDone(out);
        return;
    }
    QObject* home = QCoreApplication::instance();
    QPointer<QNetworkReply> guard(reply);
    QThreadPool::globalInstance()->start([out = std::move(out), onDone, home, guard]() mutable {
        out.json = compactJson(out.body);
        QMetaObject::invokeMethod(
            home,
            [out = std::move(out), onDone, guard] {
                if (!guard)
                    return;
                guard->deleteLater();
                onDone(out);
            },
            Qt::QueuedConnection);
    });
}

// What one request gathers while it runs, shared by its handlers.
struct RequestState {
    QByteArray verb;
    QString url;
    QElapsedTimer started;
    QString cause; // why no answer came, for the log
    int deadlineMs = 0;
    QByteArray body;
    QString sslDetail;
    QList<QSslError> sslErrors;
    bool bodyWritten = false;
    bool tooLarge = false;
    bool overDeadline = false;
    bool cancelled = false; // by cancel(): nobody waits for the outcome
};

// Marks a reply that cancel() ends, for its handler of "finished".
constexpr const char* kCancelledProperty = "zoruCancelled";

Outcome outcomeOf(QNetworkReply& reply, RequestState& state)
{
    Outcome out;
    if (state.cancelled) {
        // Closed by the abort: nothing of it is read.
        out.error = interruptedText(state.url);
        state.cause = QStringLiteral("INTERROMPIDA");
        return out;
    }
    out.http2 = reply.attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A body cut off, a time-out or a reset after the status line is no answer: only a reply that
    // finished without a transport error is one. Statuses of 400 and above come as errors of the
    // content, protocol and server ranges; below 400 any error is the transfer's (a stream reset
    // over HTTP/2 comes as a server error). A reply can also finish short of the announced length
    // (the close came with the last bytes): no answer either.
    QNetworkReply::NetworkError error = reply.error();
    QByteArray body = std::move(state.body);
    body += reply.readAll();
    bool transportFailed = (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
                           error == QNetworkReply::ProtocolFailure ||
                           (error != QNetworkReply::NoError && status < 400);
    // A 204 or 304 has no body whatever its headers announce: it is a whole answer.
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    const bool bodiless = status == 204 || status == 304;
    if (!transportFailed && !bodiless && length.isValid() && reply.rawHeader("Content-Encoding").isEmpty() &&
        body.size() < length.toLongLong()) {
        error = QNetworkReply::RemoteHostClosedError;
        transportFailed = true;
    }
    if (state.tooLarge) {
        out.error = tooLargeText(state.url);
        state.cause = QStringLiteral("RESPOSTA ACIMA DO LIMITE");
    } else if (state.overDeadline) {
        // Whatever was sent may have reached the hub.
        out.error = overDeadlineText(state.deadlineMs, state.url);
        state.cause = QStringLiteral("PRAZO TOTAL ESGOTADO");
    } else if (status > 0 && !transportFailed) {
        g_multiplexed[originOf(reply.url())] = out.http2;
        out.status = status;
        out.body = std::move(body);
    } else {
        QString detail = state.sslDetail.isEmpty() ? reply.errorString() : state.sslDetail;
        if (error == QNetworkReply::SslHandshakeFailedError && !state.sslErrors.isEmpty())
            detail = tlsCause(state.sslErrors) + QStringLiteral(": ") + detail;
        state.cause = failureText(error, detail);
        out.error =
            QStringLiteral("FALHA AO FALAR COM A ZORU: %1.\rURL: %2").arg(state.cause, shownUrl(state.url));
        out.notSent = certainlyNotSent(error) && !state.bodyWritten;
        if (error == QNetworkReply::SslHandshakeFailedError)
            out.cause = tlsCause(state.sslErrors);
    }
    return out;
}

// One line of the diagnostic log per request: the key travels in a header and bodies are left out.
void logRequest(const RequestState& state, const Outcome& out)
{
    const QString result =
        out.answered() ? QString::number(out.status) + (out.http2 ? QStringLiteral(" (HTTP/2)") : QString())
                       : QStringLiteral("falha: ") + state.cause;
    diaglog::write(QStringLiteral("hub"),
                   QStringLiteral("%1 %2 -> %3 em %4 ms")
                       .arg(QString::fromLatin1(state.verb), shownUrl(state.url), result)
                       .arg(state.started.elapsed()));
}

} // namespace

bool g_turnTaken = false;

Turn::Turn()
{
    if (g_turnTaken)
        throw HubNotSentError(QStringLiteral("OUTRA CONSULTA À ZORU AINDA ESTÁ EM ANDAMENTO.\r"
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
    return QStringLiteral("FALHA AO FALAR COM A ZORU: O SERVIDOR RESPONDEU COM O STATUS %1.\rURL: %2")
        .arg(status)
        .arg(shownUrl(url));
}

QString interruptedText(const QString& url)
{
    return QStringLiteral("FALHA AO FALAR COM A ZORU: A CONSULTA FOI INTERROMPIDA.\rURL: %1")
        .arg(shownUrl(url));
}

void dropConnections()
{
    if (g_manager)
        g_manager->clearConnectionCache();
}

bool multiplexed(const QString& url)
{
    return g_multiplexed.value(originOf(QUrl(url)), false);
}

void setTimeoutMs(int ms)
{
    g_timeoutMs = ms;
}

int timeoutMs()
{
    return g_timeoutMs;
}

void setDeadlineMs(int ms)
{
    g_deadlineMs = ms;
}

int deadlineMs()
{
    return g_deadlineMs;
}

void checkToken(const QString& token)
{
    for (const QChar c : token) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            throw HubNotSentError(
                QStringLiteral("A CHAVE DA API CONTÉM CARACTERES INVÁLIDOS\r(QUEBRA DE LINHA OU "
                               "CONTROLE).\rPOR FAVOR VERIFIQUE NAS CONFIGURAÇÕES!!!"));
    }
}

QString shownUrl(const QString& url)
{
    const QUrl u(url);
    return u.isValid() ? u.toString(QUrl::RemoveUserInfo) : url;
}

QNetworkReply* start(const QByteArray& verb, const QString& url, const QString& token, const QByteArray* body,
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
    auto state = std::make_shared<RequestState>();
    state->verb = verb;
    state->url = url;
    state->started.start();
    state->deadlineMs = g_deadlineMs;
    // Qt sends a request again on a fresh connection when a kept-alive one drops before the answer:
    // a refused second attempt must not hide a first one that reached the hub.
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [state](qint64 sent, qint64) {
        if (sent > 0)
            state->bodyWritten = true;
    });
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [state](const QList<QSslError>& errors) {
        if (!errors.isEmpty())
            state->sslDetail = errors.first().errorString();
        state->sslErrors = errors;
    });
    // The bound on the time without data alone lets a hub that trickles a byte now and then hold
    // the caller forever: the whole request has a deadline too.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, state] {
        state->overDeadline = true;
        reply->abort();
    });
    deadline->start(state->deadlineMs);
    // The body is taken as it comes, in small pieces: copied out in one go at the end, a large one
    // would hold the window up. It is refused as soon as it is announced or has grown beyond the
    // limit, not once it is all here.
    auto refuseBeyond = [reply, state](qint64 bytes) {
        if (bytes > kMaxAnswerBytes && !state->tooLarge) {
            state->tooLarge = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, state, refuseBeyond] {
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && announced <= kMaxAnswerBytes)
            state->body.reserve(announced);
        else if (known)
            refuseBeyond(announced);
    });
    reply->setReadBufferSize(kReadPieceBytes);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, state, refuseBeyond] {
        QByteArray& got = state->body;
        const qsizetype at = got.size();
        got.resize(at + reply->bytesAvailable());
        got.resize(at + qMax<qint64>(0, reply->read(got.data() + at, got.size() - at)));
        refuseBeyond(got.size());
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, state, onDone] {
        state->cancelled = reply->property(kCancelledProperty).toBool();
        Outcome out = outcomeOf(*reply, *state);
        logRequest(*state, out);
        // A cancelled reply is freed by cancel() itself.
        if (!state->cancelled)
            deliver(std::move(out), reply, onDone);
    });
    return reply;
}

void cancel(QNetworkReply* reply)
{
    if (!reply)
        return;
    reply->setProperty(kCancelledProperty, true);
    // A request under way finishes here and now (its handler logs it); one that has finished
    // already (its outcome on its way back from a pool thread) only waits to be freed.
    reply->abort();
    delete reply;
}

Outcome send(const QByteArray& verb, const QString& url, const QString& token, const QByteArray* body)
{
    // Shared with the reply's callback, which may outlive this frame.
    auto out = std::make_shared<Outcome>();
    auto finished = std::make_shared<bool>(false);
    QPointer<QNetworkReply> pending;
    const bool done = waitForSignal([&](const std::function<void()>& quit) {
        pending = start(verb, url, token, body, [out, finished, quit](const Outcome& o) {
            *out = o;
            *finished = true;
            quit();
        });
    });
    if (done && *finished)
        return *out;
    // The wait ended without an answer (the program is quitting): the request may have reached the
    // hub, and nothing that arrives later may be read as its answer.
    cancel(pending);
    Outcome none;
    none.error =
        QStringLiteral("FALHA AO FALAR COM A ZORU: A ESPERA PELA RESPOSTA FOI INTERROMPIDA.\rURL: %1")
            .arg(shownUrl(url));
    return none;
}

} // namespace hubhttp
