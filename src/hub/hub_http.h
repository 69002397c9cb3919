#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QNetworkReply;

// The HTTP layer under the hub client: one QNetworkAccessManager for the whole run (connections
// to the hub are kept alive and reused), TLS verified against the system's store plus the optional
// extra CA certificate (CertificadoExtra), no redirects followed (the access key must not travel
// to another address), a bound on the time without data and a deadline for the whole request.
namespace hubhttp {

// The largest answer taken from the hub. A longer one is cut off as soon as it passes this and
// counts as no answer: a broken or hostile hub must not fill the workstation's memory.
inline constexpr qint64 kMaxAnswerBytes = 16 * 1024 * 1024;

// Why a secure connection to the hub was refused, for the status line and the tray: the hub
// itself may be well, and the one to call is whoever looks after the certificate or the clock.
inline constexpr const char* kCauseUntrusted = "CERTIFICADO DO SERVIDOR ZORU NÃO CONFIÁVEL";
inline constexpr const char* kCauseClock =
    "CERTIFICADO DO SERVIDOR ZORU FORA DA VALIDADE - RELÓGIO DESTA ESTAÇÃO ERRADO?";

// What came back: an answer (status > 0 and its body) or, when none came, the operator's text.
struct Outcome {
    int status = 0;
    QByteArray body;
    QString json; // the body as compact JSON text, empty when it is not JSON
    QString error;
    // No answer, and the request certainly never reached the hub (refused, lookup, TLS).
    bool notSent = false;
    bool http2 = false; // it went over HTTP/2
    // A refused TLS handshake: what failed (kCauseUntrusted, kCauseClock); empty otherwise.
    QString cause;
    bool answered() const { return error.isEmpty(); }
};

// The fixed bounds of every request: the longest wait without any data, connecting included, and
// the deadline for the whole request. Only a test shortens them (setTimeoutMs, setDeadlineMs).
inline constexpr int kIdleTimeoutMs = 30000;
inline constexpr int kDeadlineMs = 60000;

// Longest wait without any data, connecting included (kIdleTimeoutMs unless a test shortens it).
void setTimeoutMs(int ms);
int timeoutMs();

// Longest wait for a whole request however its data trickles in (kDeadlineMs unless a test
// shortens it);
// past it the request counts as no answer, one that may have reached the hub.
void setDeadlineMs(int ms);
int deadlineMs();

// Closes the connections kept alive (a test hub going away, a changed trust list).
void dropConnections();

// Whether the last answer from the hub at this URL's address came over HTTP/2: its connection then
// carries many requests at once.
bool multiplexed(const QString& url);

// Refuses, before anything is sent, an access key that cannot go into a header.
void checkToken(const QString& token);

// The URL as shown to the operator: without user info.
QString shownUrl(const QString& url);

// The answer body as compact JSON text, or empty when it is not JSON.
QString compactJson(const QByteArray& body);

// The operator's text for an answer that counts as a failure.
QString statusFailure(int status, const QString& url);

// The text of a request cancelled before its answer came (cancel()).
QString interruptedText(const QString& url);

// One hub operation at a time, so the shared state is never overwritten under a caller: taking
// the turn while another operation holds it raises HubError.
class Turn {
public:
    Turn();
    ~Turn();
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    static bool taken();
};

// Starts one request; `onDone` gets the outcome once (never synchronously), with the body
// already compacted (a large one off the window's thread). Returns the request's reply, which
// frees itself once it has ended, for cancel().
QNetworkReply* start(const QByteArray& verb, const QString& url, const QString& token, const QByteArray* body,
                     std::function<void(const Outcome&)> onDone);

// Ends a request started by start() at once, for a caller that is going away: its `onDone` is
// never called, its log line says it was interrupted, and its reply is freed here, so nothing of it
// waits for an event loop that may have ended. Not from inside that request's own `onDone`.
void cancel(QNetworkReply* reply);

// Starts one request and waits for it without freezing the window.
Outcome send(const QByteArray& verb, const QString& url, const QString& token, const QByteArray* body);

} // namespace hubhttp
