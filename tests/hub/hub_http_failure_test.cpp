/*
 * Exercises the hub client when the hub refuses, stays silent, breaks off, sends something
 * unreadable or shows a bad certificate. Requests take their input from global variables
 * (addresses, key, order and feed ids) and leave their results in a TRetornos and in globals such
 * as JsonRetorno, so each test sets what it needs first and many seed old values to see which are
 * cleared. The globals and the time-out outlive a test, so a changed time-out is put back before
 * the test ends.
 */
#include "common/errors.h"
#include "hub/ZoruUNT.h"
#include "hub/hub_http.h"
#include "support/tcp_tools.h"
#include "support/test_hub.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Points both endpoint pairs at a loopback port where no hub answers.
void pointAt(quint16 port)
{
    // With both pairs equal, the bool passed to an operation can't send the request anywhere else.
    UrlProducao = UrlHomologacao = QStringLiteral("http://127.0.0.1:%1/v2/orders/").arg(port);
    ChaveProducao = ChaveHomologacao = QStringLiteral("chave-secreta");
    CertificadoExtra.clear();
}

// Runs one operation on a fresh TZoru and returns the text of its HubError. An empty result means
// that no HubError was raised; an exception of another type passes through and fails the test.
QString failureOf(void (TZoru::*op)(bool, TRetornos&), TRetornos& ret)
{
    TZoru zoru;
    try {
        (zoru.*op)(false, ret);
    } catch (const HubError& e) {
        return e.text();
    }
    return QString();
}

} // namespace

TEST(HubFailure, ClosedPortRaisesAndLeavesTheStateAsDescribed)
{
    // Listening without a port number lets the system pick a free one. Once the probe is closed
    // nothing listens there, so connecting is refused at once rather than timing out.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    pointAt(port);

    // The old JSON must be gone after the failure, so that a caller can't take it for the answer
    // to this order. The code stays 0, as no HTTP status arrived.
    OrderIdAtual = QStringLiteral("5531");
    JsonRetorno = QStringLiteral("velho");
    TRetornos get;
    const QString getError = failureOf(&TZoru::getConsultaPedidoID, get);
    EXPECT_TRUE(getError.contains(QStringLiteral("CONEXÃO RECUSADA"))) << getError.toStdString();
    EXPECT_TRUE(getError.contains(get.url)) << getError.toStdString();
    EXPECT_FALSE(getError.contains(QStringLiteral("chave-secreta")));
    EXPECT_EQ(get.cod_retorno, 0);
    EXPECT_TRUE(JsonRetorno.isEmpty());
    EXPECT_EQ(TokenAtual, QStringLiteral("chave-secreta"));

    // For a commit, JsonRetorno ends up holding the request body, built from the two ids: 8812 and
    // 5531 give one object in an array. The failure clears the old message but leaves the old
    // ConteudoCommit untouched.
    ZoruIdAtual = QStringLiteral("8812");
    MensagemCommit = QStringLiteral("velha");
    ConteudoCommit = QStringLiteral("velho");
    TRetornos put;
    EXPECT_FALSE(failureOf(&TZoru::putCommitFeed, put).isEmpty());
    EXPECT_EQ(put.url, UrlHomologacao + QStringLiteral("feed/commit"));
    EXPECT_EQ(JsonRetorno, QStringLiteral("[ {\"id\": 8812, \"order_id\": 5531} ]"));
    EXPECT_TRUE(MensagemCommit.isEmpty());
    EXPECT_EQ(ConteudoCommit, QStringLiteral("velho"));
}

// A hub that accepts the connection and never answers: the bound on the wait ends it.
TEST(HubFailure, SilentServerTimesOut)
{
    // The system completes the TCP handshake for a listening socket by itself, so the client does
    // connect, but no code here ever reads or writes.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    pointAt(silent.serverPort());
    const int saved = hubhttp::timeoutMs();
    hubhttp::setTimeoutMs(300);
    QElapsedTimer clock;
    clock.start();
    LimiteFeed = QStringLiteral("20");
    TRetornos ret;
    const QString error = failureOf(&TZoru::getFeedPedidos, ret);
    hubhttp::setTimeoutMs(saved);
    EXPECT_TRUE(error.contains(QStringLiteral("TEMPO DE ESPERA ESGOTADO"))) << error.toStdString();
    // The limit is far above the 300 ms bound, so a slow machine passes while a wait without a
    // bound doesn't.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(ret.cod_retorno, 0);
}

// An unreadable body isn't a transport failure: the operations return normally with status 200,
// and an empty JsonRetorno is the only sign. They are called directly, so a HubError would fail
// the test.
TEST(HubFailure, BodyThatIsNotJsonLeavesNoJson)
{
    TestHub hub;
    hub.sim().setGarbage(true);
    TZoru zoru;
    LimiteFeed = QStringLiteral("20");
    TRetornos feed;
    zoru.getFeedPedidos(false, feed);
    EXPECT_EQ(feed.cod_retorno, 200);
    EXPECT_TRUE(JsonRetorno.isEmpty());
    OrderIdAtual = QStringLiteral("5531");
    TRetornos order;
    zoru.getConsultaPedidoID(false, order);
    EXPECT_EQ(order.cod_retorno, 200);
    EXPECT_TRUE(JsonRetorno.isEmpty());
}

TEST(HubFailure, KeyWithControlCharactersIsRefusedBeforeSending)
{
    TestHub hub;
    TZoru zoru;
    // A line break inside a header value would end that header and start another, as the first key
    // shows. The tab and the DEL character (0x7f) cover control characters that break no line.
    for (const QString& key : {QStringLiteral("abc\r\nX-Injected: 1"), QStringLiteral("abc\n"),
                               QStringLiteral("a\tb"), QStringLiteral("a\x7f")}) {
        ChaveHomologacao = key;
        TRetornos ret;
        const QString error = failureOf(&TZoru::getFeedPedidos, ret);
        EXPECT_TRUE(error.contains(QStringLiteral("CHAVE DA API"))) << error.toStdString();
        EXPECT_FALSE(error.contains(key));
        // Reading several orders throws for the key itself, instead of returning one failed result
        // per order.
        EXPECT_THROW(zoru.readOrders(false, {QStringLiteral("5531")}), HubError);
    }
    EXPECT_TRUE(hub.sim().requests().empty());
}

// A refused certificate says what failed, so the pharmacy calls whoever looks after the
// certificate (a proxy opening TLS, a hub's wrong certificate) or the workstation's clock.
TEST(HubFailure, ARefusedCertificateSaysWhatFailed)
{
    QTemporaryDir elsewhere;
    // Running the script again in another folder makes a second set of certificates, whose
    // server.pem isn't signed by the CA in simCertDir().
    ASSERT_EQ(QProcess::execute(QStringLiteral(ZORU_SOURCE_DIR "/scripts/sim-cert"), {elsewhere.path()}), 0);
    const QString untrusted = QString::fromUtf8(hubhttp::kCauseUntrusted);
    const QString clock = QString::fromUtf8(hubhttp::kCauseClock);
    const struct {
        const char* name;
        QString certFile; // served by the hub
        QString trusted;  // the extra CA the workstation trusts
        QString cause;
    } cases[] = {
        {"signed by a CA the workstation does not trust", simCertDir() + "/server.pem", QString(), untrusted},
        {"signed by another CA than the trusted one", elsewhere.path() + "/server.pem",
         simCertDir() + "/ca.pem", untrusted},
        {"for another host name", simCertDir() + "/other-host.pem", simCertDir() + "/ca.pem", untrusted},
        {"expired", simCertDir() + "/expired.pem", simCertDir() + "/ca.pem", clock},
        {"not yet valid", simCertDir() + "/not-yet-valid.pem", simCertDir() + "/ca.pem", clock},
        // Expired and from an unknown CA: setting the clock right would not help.
        {"expired and untrusted", simCertDir() + "/expired.pem", QString(), untrusted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zorusim::Options options;
        options.certFile = c.certFile.toStdString();
        // The key is looked up beside the certificate, so expired.pem and the others in one folder
        // share its server-key.pem, while the certificate from elsewhere gets its own.
        options.keyFile = QString(QFileInfo(c.certFile).path() + "/server-key.pem").toStdString();
        TestHub hub(true, options);
        CertificadoExtra = c.trusted;
        LimiteFeed = QStringLiteral("3");
        TZoru zoru;
        TRetornos ret;
        try {
            zoru.getFeedPedidos(false, ret);
            ADD_FAILURE() << "the certificate was accepted";
        } catch (const HubNotSentError& e) {
            // The exception is caught here rather than through failureOf because its type and
            // cause() matter as well as its text.
            EXPECT_EQ(e.cause(), c.cause);
            EXPECT_TRUE(e.text().contains(QStringLiteral("CONEXÃO SEGURA RECUSADA (") + c.cause))
                << e.text().toStdString();
            const QString said = e.text().section(QLatin1Char('\r'), 0, 0); // the URL follows
            EXPECT_EQ(said, said.toUpper()) << "a detail in mixed case";
        }
        EXPECT_EQ(ret.cod_retorno, 0);
        // The refusal comes during the TLS handshake, so the hub never sees a request, nor the key
        // in it.
        EXPECT_TRUE(hub.sim().requests().empty());
        CertificadoExtra.clear();
    }
}

// One hub is asked under four states of trust in turn: none, its own CA, none again, and a CA file
// that doesn't exist. The last must be reported as a problem with the extra certificate, not with
// the connection.
TEST(HubFailure, HttpsNeedsATrustedCertificate)
{
    TestHub hub(true);
    TZoru zoru;
    LimiteFeed = QStringLiteral("3");
    TRetornos refused;
    const QString error = failureOf(&TZoru::getFeedPedidos, refused);
    EXPECT_TRUE(error.contains(QStringLiteral("CONEXÃO SEGURA RECUSADA"))) << error.toStdString();
    EXPECT_EQ(refused.cod_retorno, 0);

    CertificadoExtra = simCertDir() + QStringLiteral("/ca.pem");
    TRetornos trusted;
    zoru.getFeedPedidos(false, trusted);
    EXPECT_EQ(trusted.cod_retorno, 200);
    EXPECT_TRUE(JsonRetorno.startsWith(QStringLiteral("[{\"date\"")));

    // Trust withdrawn again: kept-alive connections must not carry the old trust over.
    CertificadoExtra.clear();
    TRetornos again;
    EXPECT_FALSE(failureOf(&TZoru::getFeedPedidos, again).isEmpty());

    CertificadoExtra = simCertDir() + QStringLiteral("/nao-existe.pem");
    TRetornos missing;
    EXPECT_TRUE(failureOf(&TZoru::getFeedPedidos, missing).contains(QStringLiteral("CERTIFICADO EXTRA")));
    CertificadoExtra.clear();
}

// The status line and the whole Content-Length arrive, then half the body and a reset or a
// silence: no answer, as when none came at all, for the feed and for an order.
TEST(HubFailure, AnswerCutOffHalfWayIsNoAnswer)
{
    TestHub hub;
    TZoru zoru;
    // The shorter bound keeps the two stalled cases brief; the closed ones end without waiting for
    // it.
    const int saved = hubhttp::timeoutMs();
    hubhttp::setTimeoutMs(300);
    const struct {
        const char* name;
        zorusim::Cut cut;
        void (TZoru::*op)(bool, TRetornos&);
        const char* text;
    } cases[] = {
        {"feed, connection closed", zorusim::Cut::Close, &TZoru::getFeedPedidos, "SEM RESPOSTA"},
        {"order, connection closed", zorusim::Cut::Close, &TZoru::getConsultaPedidoID, "SEM RESPOSTA"},
        {"feed, silence", zorusim::Cut::Stall, &TZoru::getFeedPedidos, "TEMPO DE ESPERA ESGOTADO"},
        {"order, silence", zorusim::Cut::Stall, &TZoru::getConsultaPedidoID, "TEMPO DE ESPERA ESGOTADO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cut stays in force until it is changed, so it also applies to readOrders below and
        // has to be lifted before the final read.
        hub.sim().setCut(c.cut);
        LimiteFeed = QStringLiteral("20");
        OrderIdAtual = QStringLiteral("5531");
        JsonRetorno = QStringLiteral("velho");
        TRetornos ret;
        const QString error = failureOf(c.op, ret);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.text))) << error.toStdString();
        EXPECT_EQ(ret.cod_retorno, 0);
        EXPECT_TRUE(JsonRetorno.isEmpty());

        // Several reads at once fail the same way.
        const auto reads = zoru.readOrders(false, {QStringLiteral("5531"), QStringLiteral("5532")});
        // Here the failure is carried in each order's result and nothing is thrown, so one lost
        // answer needn't discard the others.
        EXPECT_TRUE(reads[0].failed() && reads[1].failed());
    }
    hub.sim().setCut(zorusim::Cut::None);
    // A complete answer right after the cuts shows that the broken connections don't spoil later
    // requests.
    TRetornos whole;
    zoru.getFeedPedidos(false, whole);
    EXPECT_EQ(whole.cod_retorno, 200);
    hubhttp::setTimeoutMs(saved);
}

// A 204 is a whole answer whatever length its headers announce (a proxy may add one): the commit
// is taken, not counted as unanswered.
TEST(HubFailure, A204WithAContentLengthIsAnAnswer)
{
    // The headers announce 27 bytes but none are sent. HTTP gives a 204 no body, so a client that
    // counted bytes would take this for a cut-off answer.
    StreamingAnswer hub("HTTP/1.1 204 No Content\r\nContent-Length: 27\r\n\r\n", "", 0);
    pointAt(hub.port());
    ZoruIdAtual = QStringLiteral("8812");
    OrderIdAtual = QStringLiteral("5531");
    TRetornos ret;
    EXPECT_EQ(failureOf(&TZoru::putCommitFeed, ret), QString());
    EXPECT_EQ(ret.cod_retorno, 204);
}
