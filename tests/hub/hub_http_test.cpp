// The hub's real road: HTTPS, over HTTP/2 where the hub offers it (nginx in front of the
// simulator) and over HTTP/1.1 where it does not. Whichever protocol carries them, the reads
// overlap as far as it allows and every failure and commit outcome means the same.
#include "common/errors.h"
#include "hub/ZoruUNT.h"
#include "hub/hub_http.h"
#include "hub/hub_tls.h"
#include "support/test_hub.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The hub client's bounds for one case, given back afterwards.
class Bounds {
public:
    Bounds(int timeoutMs, int deadlineMs) : m_timeout(hubhttp::timeoutMs()), m_deadline(hubhttp::deadlineMs())
    {
        hubhttp::setTimeoutMs(timeoutMs);
        hubhttp::setDeadlineMs(deadlineMs);
    }
    ~Bounds()
    {
        hubhttp::setTimeoutMs(m_timeout);
        hubhttp::setDeadlineMs(m_deadline);
    }

private:
    int m_timeout, m_deadline;
};

QStringList orderIds(int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << QString::number(5531 + i);
    return ids;
}

// The first entry of the feed, as the hand-off would commit it.
void takeFirstFeedEntry(TZoru& zoru)
{
    LimiteFeed = QStringLiteral("1");
    TRetornos feed;
    zoru.getFeedPedidos(false, feed);
    const QJsonObject entry = QJsonDocument::fromJson(JsonRetorno.toUtf8()).array().first().toObject();
    ZoruIdAtual = QString::number(entry.value(QLatin1String("id")).toInteger());
    OrderIdAtual = QString::number(entry.value(QLatin1String("order_id")).toInteger());
}

} // namespace

TEST(HubProtocol, NegotiatedProtocolSetsHowManyReadsOverlap)
{
    // Reads wait at the hub until `atOnce` of them have come, or 1.5 s: all of a batch sent at once
    // are there together; a client that holds some back lets the wait run out.
    const struct {
        HubRoad road;
        bool http2;
        int reads;
        int atOnce;
    } cases[] = {
        {HubRoad::Https, false, 8, 6},
        {HubRoad::Http1Front, false, 8, 6},
        {HubRoad::Http2, true, 20, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(roadName(c.road));
        TestHub hub(c.road);
        TZoru zoru;
        CertificadoExtra = simCertDir() + QStringLiteral("/ca.pem");
        const hubhttp::Outcome feed =
            hubhttp::send("GET", hub.baseUrl() + QStringLiteral("feed?limit=1"), ChaveHomologacao, nullptr);
        ASSERT_EQ(feed.status, 200) << feed.error.toStdString();
        EXPECT_EQ(feed.http2, c.http2);
        EXPECT_EQ(hubhttp::multiplexed(hub.baseUrl()), c.http2);

        hub.sim().setGather(c.reads, 1500);
        hub.sim().resetMaxInFlight();
        const auto reads = zoru.readOrders(false, orderIds(c.reads));
        EXPECT_EQ(hub.sim().maxInFlight(), c.atOnce);
        ASSERT_EQ(reads.size(), size_t(c.reads));
        for (const OrderRead& r : reads) {
            EXPECT_EQ(r.status, 200) << r.orderId.toStdString() << ": " << r.error.toStdString();
            EXPECT_TRUE(r.json.contains(QLatin1String("\"code\":"))) << r.orderId.toStdString();
        }
        hub.sim().setGather(0, 0);
    }
}

// A read cut off, stalled, too large or trickled past the deadline is no answer over either
// protocol, and the road works again for the next read.
TEST(HubProtocol, FailedReadsAreNoAnswerOverBothProtocols)
{
    for (const HubRoad road : {HubRoad::Https, HubRoad::Http2}) {
        SCOPED_TRACE(roadName(road));
        TestHub hub(road);
        CertificadoExtra = simCertDir() + QStringLiteral("/ca.pem");
        TZoru zoru;
        const struct {
            const char* name;
            std::function<void(zorusim::Simulator&)> fault;
            int timeoutMs, deadlineMs;
            const char* text;
        } cases[] = {
            {"cut off (a reset over HTTP/2)", [](zorusim::Simulator& s) { s.setCut(zorusim::Cut::Close); },
             30000, 60000, "FALHA AO FALAR COM A ZORU"},
            {"silent half-way", [](zorusim::Simulator& s) { s.setCut(zorusim::Cut::Stall); }, 300, 60000,
             "TEMPO DE ESPERA ESGOTADO"},
            {"larger than the cap",
             [](zorusim::Simulator& s) {
                 s.setOrderBodyFor("5531", std::string(size_t(hubhttp::kMaxAnswerBytes) + 1, ' '));
             },
             30000, 60000, "LIMITE DE 16 MB"},
            {"trickled past the deadline", [](zorusim::Simulator& s) { s.setTrickleMs(40); }, 30000, 600,
             "NÃO SE COMPLETOU EM 0.6 s"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            c.fault(hub.sim());
            {
                Bounds bounds(c.timeoutMs, c.deadlineMs);
                OrderIdAtual = QStringLiteral("5531");
                TRetornos ret;
                try {
                    zoru.getConsultaPedidoID(false, ret);
                    ADD_FAILURE() << "an answer: " << ret.cod_retorno;
                } catch (const HubNotSentError& e) {
                    ADD_FAILURE() << "taken for not sent: " << e.text().toStdString();
                } catch (const HubError& e) {
                    EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.text))) << e.text().toStdString();
                }
                EXPECT_EQ(ret.cod_retorno, 0);
                EXPECT_TRUE(JsonRetorno.isEmpty());
                const auto reads = zoru.readOrders(false, {QStringLiteral("5531"), QStringLiteral("5532")});
                EXPECT_TRUE(reads[0].failed());
            }
            hub.sim().setCut(zorusim::Cut::None);
            hub.sim().setOrderBodyFor("5531", "");
            hub.sim().setTrickleMs(0);
            TRetornos again;
            zoru.getConsultaPedidoID(false, again);
            EXPECT_EQ(again.cod_retorno, 200);
        }
    }
}

// The commit's outcome decides whether the hand-off may drop, must keep, or has done its job: 204,
// an answer that is not 204, maybe sent (the hub may have acted), certainly not sent. Each case ends
// with the entry where that outcome says it is.
TEST(HubProtocol, CommitOutcomeIsClassifiedAlikeOverBothProtocols)
{
    enum Kind { Success, Answered, MaybeSent, NotSent };
    const struct {
        const char* name;
        std::function<void(zorusim::Simulator&)> fault;
        int timeoutMs, deadlineMs;
        bool trusted;
        Kind kind;
        int status;
        bool leavesFeed;
    } cases[] = {
        {"204", [](zorusim::Simulator&) {}, 30000, 60000, true, Success, 204, true},
        {"acted, answered 409", [](zorusim::Simulator& s) { s.setAfterCommitStatus(409); }, 30000, 60000,
         true, Answered, 409, true},
        {"refused, answered 400", [](zorusim::Simulator& s) { s.setPutStatus(400); }, 30000, 60000, true,
         Answered, 400, false},
        {"acted, answered 500", [](zorusim::Simulator& s) { s.setAfterCommitStatus(500); }, 30000, 60000,
         true, MaybeSent, 0, true},
        {"acted, answer never came", [](zorusim::Simulator& s) { s.setAfterCommitStatus(-1); }, 400, 60000,
         true, MaybeSent, 0, true},
        {"acted, answer trickled past the deadline", [](zorusim::Simulator& s) { s.setTrickleMs(40); }, 30000,
         600, true, MaybeSent, 0, true},
        {"certificate not trusted", [](zorusim::Simulator&) {}, 30000, 60000, false, NotSent, 0, false},
    };
    for (const HubRoad road : {HubRoad::Https, HubRoad::Http2}) {
        SCOPED_TRACE(roadName(road));
        TestHub hub(road);
        TZoru zoru;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            CertificadoExtra = simCertDir() + QStringLiteral("/ca.pem");
            takeFirstFeedEntry(zoru);
            const size_t before = hub.sim().feedSize();
            c.fault(hub.sim());
            if (!c.trusted)
                CertificadoExtra.clear();
            Kind kind = Success;
            TRetornos ret;
            {
                Bounds bounds(c.timeoutMs, c.deadlineMs);
                try {
                    zoru.putCommitFeed(false, ret);
                    kind = ret.cod_retorno == 204 ? Success : Answered;
                } catch (const HubNotSentError&) {
                    kind = NotSent;
                } catch (const HubError&) {
                    kind = MaybeSent;
                }
            }
            hub.sim().releaseHeld();
            hub.sim().setAfterCommitStatus(0);
            hub.sim().setPutStatus(0);
            hub.sim().setTrickleMs(0);
            EXPECT_EQ(kind, c.kind);
            EXPECT_EQ(ret.cod_retorno, c.status);
            EXPECT_EQ(hub.sim().feedSize(), c.leavesFeed ? before - 1 : before);
        }
    }
}

// The system's CA store is read once per run, however many HTTPS requests are made; the extra CA is
// read again when its file changes, so a CA replaced on disk is the one trusted from the next request.
TEST(HubProtocol, TrustListIsBuiltOnceAndAgainWhenItsFileChanges)
{
    TestHub hub(HubRoad::Http2);
    QTemporaryDir dir;
    ASSERT_EQ(QProcess::execute(QStringLiteral(ZORU_SOURCE_DIR "/scripts/sim-cert"), {dir.filePath("other")}),
              0);
    auto copy = [&](const QString& from) {
        QFile::remove(dir.filePath("ca.pem"));
        ASSERT_TRUE(QFile::copy(from, dir.filePath("ca.pem")));
    };
    auto feedRead = [] {
        try {
            TZoru zoru;
            LimiteFeed = QStringLiteral("1");
            TRetornos ret;
            zoru.getFeedPedidos(false, ret);
            return ret.cod_retorno;
        } catch (const HubNotSentError&) {
            return -1;
        }
    };
    copy(simCertDir() + QStringLiteral("/ca.pem"));
    CertificadoExtra = dir.filePath("ca.pem");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(feedRead(), 200);
    EXPECT_EQ(hubtls::systemStoreReads(), 1);

    copy(dir.filePath("other/ca.pem"));
    EXPECT_EQ(feedRead(), -1) << "a CA no longer trusted still opens the connection";
    copy(simCertDir() + QStringLiteral("/ca.pem"));
    EXPECT_EQ(feedRead(), 200);
    EXPECT_EQ(hubtls::systemStoreReads(), 1);
}
