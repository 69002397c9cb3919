#include "app/unt_PRINCIPAL.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "data/fb_status.h"
#include "data/unt_DM.h"
#include "handoff_fixture.h"
#include "hub/hub_http.h"
#include "hub/hub_state.h"
#include "pos/handoff.h"
#include "pos/journal.h"
#include "settings/settings.h"
#include "support/click_probe.h"
#include "support/condition_wait.h"
#include "support/firebird_env.h"
#include "support/main_window.h"
#include "support/tcp_tools.h"
#include "widgets/controls.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <optional>
#include <thread>

namespace {

const QString kEnviado = QStringLiteral("O PEDIDO FOI ENVIADO PARA O PDV\r\n FATURE O PEDIDO NO DIZIVEZO!!!");
const QString kHubRecusou = QStringLiteral("SERVIDOR DA ZORU\r NÃO ESTÃ FUNCIOANDO NO MOMENTO\r RENICIE O "
                                           "APLICATIVO.\r E TENTE FATURAR O PEDIDO \rMAIS TARDE!");
const QString kDuplicado =
    QStringLiteral("O PEDIDO JÁ FOI ENVIADO PARA \r\nO PDV ANTERIORMENTE.\r\nIMPRIMA O CUPOM NO DIZIVEZO");

QString alreadyKept(const QString& orderId)
{
    return QStringLiteral("O PEDIDO Nº %1 JÁ ESTÁ GUARDADO\rNESTA ESTAÇÃO, DE UM ENVIO ANTERIOR:")
        .arg(orderId);
}

QString guardado(const QString& orderId)
{
    return QStringLiteral(
               "O PEDIDO Nº %1 PODE TER SAÍDO DA LISTA DA ZORU,\rMAS AINDA NÃO FOI GRAVADO NO PDV:")
        .arg(orderId);
}

} // namespace

// Where an order ends for every fault, and what the operator saw. At every moment an order is on
// the feed (the hub did not act), in the database exactly once, or in the journal; once the
// journal is resolved, on the feed or in the database exactly once.
class HandoffFaults : public HandoffFixture {
protected:
    // A hub whose PUT runs `onPut` after the hub has acted on it and before it answers.
    void hubWithPutHook(std::function<void()> onPut)
    {
        hub.reset();
        zorusim::Options options;
        options.onLog = [onPut](const std::string& line) {
            if (line.find("PUT") != std::string::npos)
                onPut();
        };
        hub = std::make_unique<TestHub>(false, options);
    }

    // The hub and the database working again, the journal resolved as at the next refresh: the
    // order ends on the feed and nowhere else, or in the database once and off the feed.
    void expectSettledAfterResolution(const postest::Order& o, bool written)
    {
        hub->sim().setPutStatus(0);
        hub->sim().setAfterCommitStatus(0);
        hub->sim().releaseHeld();
        UrlProducao = UrlHomologacao = hub->baseUrl();
        ChaveProducao = ChaveHomologacao = QString::fromLatin1(zorusim::kTokenPadrao);
        pointAt(fbtest::database());
        hubhttp::setTimeoutMs(30000);
        refreshAndResolve();
        settleAfterOperations(); // its message comes once it has ended
        EXPECT_TRUE(kept().isEmpty());
        EXPECT_EQ(orderRows(o.orderId).size(), written ? 1 : 0);
        EXPECT_EQ(onFeed(8812), !written);
        if (written) {
            EXPECT_EQ(itemRows(orderRows(o.orderId).value(0)["CODIGO"].toLongLong()).size(), 2);
        }
    }

    // A refresh of the list and the resolution that follows it, with the feed it read.
    void refreshAndResolve(bool always = true)
    {
        frmPRINCIPAL->ListaPedidos();
        frmPRINCIPAL->resolvePendingHandOffs(always, frmPRINCIPAL->feedJustRead());
        // The round runs on its own lane; its message comes once it is back.
        settleAfterOperations();
    }

    postest::Order selectNew()
    {
        const postest::Order o = postest::pedidoPadrao(postest::uniqueOrderId());
        select(o);
        closer->attentionMessages.clear();
        mainWindow().SpBTN_Faturar()->setEnabled(true);
        return o;
    }
};

// Every kind of hub answer (or none) at the commit: what the operator sees, where the order is
// right after, and where it ends once the journal is resolved.
TEST_F(HandoffFaults, EveryHubOutcomeAtTheCommit)
{
    struct Ctx {
        zorusim::Simulator& sim;
        std::unique_ptr<TestHub> tlsHub;
        std::optional<hubhttp::Turn> turn;
    };
    enum Message { Sent, Refused, Kept, Error };
    const struct {
        const char* name;
        std::function<void(Ctx&)> setUp;
        Message message;
        bool written, kept, onFeed, button;
    } cases[] = {
        {"204", [](Ctx&) {}, Sent, true, false, false, true},
        {"refused with 404, not acted", [](Ctx& c) { c.sim.setPutStatus(404); }, Refused, false, true, true,
         false},
        {"acted, answered 200", [](Ctx& c) { c.sim.setAfterCommitStatus(200); }, Kept, false, true, false,
         true},
        {"acted, answered 404", [](Ctx& c) { c.sim.setAfterCommitStatus(404); }, Refused, false, true, false,
         false},
        {"acted, answered 500", [](Ctx& c) { c.sim.setAfterCommitStatus(500); }, Kept, false, true, false,
         true},
        {"not acted, answered 503", [](Ctx& c) { c.sim.setPutStatus(503); }, Kept, false, true, true, true},
        {"acted, never answered",
         [](Ctx& c) {
             c.sim.setAfterCommitStatus(-1);
             hubhttp::setTimeoutMs(1500);
         },
         Kept, false, true, false, true},
        {"connection refused",
         [](Ctx&) { UrlProducao = UrlHomologacao = QStringLiteral("http://127.0.0.1:1/v2/orders/"); }, Error,
         false, false, true, false},
        {"TLS refused",
         [](Ctx& c) {
             // A hub over HTTPS whose certificate nothing here trusts.
             c.tlsHub = std::make_unique<TestHub>(true);
             CertificadoExtra.clear();
         },
         Error, false, false, true, false},
        {"a key that cannot be sent",
         [](Ctx&) { ChaveProducao = ChaveHomologacao = QStringLiteral("abc\r\nX-Other: 1"); }, Error, false,
         false, true, false},
        {"another hub operation holds the turn", [](Ctx& c) { c.turn.emplace(); }, Error, false, false, true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hub = std::make_unique<TestHub>();
        Ctx ctx{hub->sim(), {}, {}};
        c.setUp(ctx);
        const postest::Order o = selectNew();
        const QString error = handOff();
        ctx.turn.reset();
        ctx.tlsHub.reset();

        switch (c.message) {
        case Sent:
            EXPECT_EQ(error, QString());
            EXPECT_EQ(closer->attentionMessages, QStringList{kEnviado});
            break;
        case Refused:
            EXPECT_EQ(error, QString());
            EXPECT_EQ(closer->attentionMessages, QStringList{kHubRecusou});
            break;
        case Kept:
            EXPECT_EQ(error, QString());
            ASSERT_EQ(closer->attentionMessages.size(), 1);
            EXPECT_TRUE(closer->attentionMessages[0].startsWith(guardado(o.orderId)))
                << closer->attentionMessages[0].toStdString();
            break;
        case Error:
            EXPECT_TRUE(error.startsWith(QStringLiteral("FALHA AO FALAR COM A ZORU")) ||
                        error.contains(QStringLiteral("CHAVE DA API")) ||
                        error.contains(QStringLiteral("OUTRA CONSULTA")))
                << error.toStdString();
            EXPECT_TRUE(closer->attentionMessages.isEmpty());
            break;
        }
        EXPECT_EQ(orderRows(o.orderId).size(), c.written ? 1 : 0);
        EXPECT_EQ(kept(), c.kept ? QStringList{o.orderId} : QStringList());
        UrlProducao = UrlHomologacao = hub->baseUrl();
        ChaveProducao = ChaveHomologacao = QString::fromLatin1(zorusim::kTokenPadrao);
        EXPECT_EQ(onFeed(8812), c.onFeed);
        EXPECT_EQ(buttonEnabled(), c.button);

        // A refusal of an entry the feed still shows: never taken, so it stays there.
        const bool leftOnFeed = c.message == Refused && c.onFeed;
        expectSettledAfterResolution(o, (c.written || c.kept) && !leftOnFeed);
    }
}

// The hub takes the order off its feed and the connection drops before its answer.
TEST_F(HandoffFaults, ResetAfterTheHubActed)
{
    std::atomic<TcpProxy*> toCut{nullptr};
    hubWithPutHook([&toCut] {
        if (TcpProxy* p = toCut.load())
            p->cut();
    });
    TcpProxy proxy(quint16(hub->sim().port()));
    toCut = &proxy;
    UrlProducao = UrlHomologacao = QStringLiteral("http://127.0.0.1:%1/v2/orders/").arg(proxy.port());

    const postest::Order o = selectNew();
    ASSERT_EQ(handOff(), QString());
    toCut = nullptr;
    ASSERT_EQ(closer->attentionMessages.size(), 1);
    EXPECT_TRUE(closer->attentionMessages[0].startsWith(guardado(o.orderId)));
    EXPECT_TRUE(buttonEnabled());
    EXPECT_TRUE(orderRows(o.orderId).isEmpty());
    EXPECT_EQ(kept(), QStringList{o.orderId});
    UrlProducao = UrlHomologacao = hub->baseUrl();
    EXPECT_FALSE(onFeed(8812));

    expectSettledAfterResolution(o, true);
}

// The database cut or frozen at each step of the hand-off. Before the hub is asked: nothing
// written, nothing kept, the order on the feed. After: kept, and written once resolved.
TEST_F(HandoffFaults, DatabaseCutOrFrozenAtEachStep)
{
    const struct {
        const char* step;
        bool hubActs;
    } steps[] = {{"lock", false},   {"check", false}, {"write", false},
                 {"journal", true}, {"hub", true},    {"commit", true}};
    for (const bool freeze : {false, true}) {
        for (const auto& s : steps) {
            SCOPED_TRACE(std::string(s.step) + (freeze ? " frozen" : " cut"));
            hub = std::make_unique<TestHub>();
            TcpProxy db(3050);
            pointAt(fbtest::database(), QStringLiteral("127.0.0.1/%1").arg(db.port()));
            setFbCallBoundMs(1500);
            const std::string step = s.step;
            pos::stepForTests = [&db, step, freeze](const char* now) {
                if (step != now)
                    return;
                if (freeze)
                    db.freeze(true);
                else
                    db.cut();
            };
            const postest::Order o = selectNew();
            const QString error = handOff();
            pos::stepForTests = nullptr;
            if (s.hubActs) {
                EXPECT_EQ(error, QString());
                ASSERT_EQ(closer->attentionMessages.size(), 1);
                EXPECT_TRUE(closer->attentionMessages[0].startsWith(guardado(o.orderId)))
                    << closer->attentionMessages[0].toStdString();
                EXPECT_EQ(kept(), QStringList{o.orderId});
                EXPECT_TRUE(buttonEnabled());
            } else {
                EXPECT_FALSE(error.isEmpty());
                EXPECT_TRUE(kept().isEmpty());
                EXPECT_EQ(puts(), 0);
                EXPECT_FALSE(buttonEnabled());
            }
            // The server learns that the frozen workstation has gone, and rolls its transaction back.
            db.cut();
            pointAt(fbtest::database());
            EXPECT_TRUE(orderRows(o.orderId).isEmpty());
            EXPECT_EQ(onFeed(8812), !s.hubActs);
            setFbCallBoundMs(10000);
            expectSettledAfterResolution(o, s.hubActs);
        }
    }
}

// A database that cannot be opened stops the hand-off before the hub is asked.
TEST_F(HandoffFaults, DatabaseDownBeforeTheHandOff)
{
    pointAt(fbtest::database(), QStringLiteral("127.0.0.1/1"));
    const postest::Order o = selectNew();
    ASSERT_EQ(handOff(), QString());
    EXPECT_EQ(rec.messageBoxes, QStringList{QString::fromUtf8(dm::kMensagemFalhaConexao)});
    EXPECT_TRUE(closer->attentionMessages.isEmpty());
    EXPECT_EQ(puts(), 0);
    EXPECT_TRUE(onFeed(8812));
    EXPECT_FALSE(buttonEnabled());
    pointAt(fbtest::database());
    EXPECT_TRUE(orderRows(o.orderId).isEmpty());
    EXPECT_TRUE(kept().isEmpty());
}

// A statement that fails part-way leaves nothing written and the order on the feed.
TEST_F(HandoffFaults, StatementFailsOnTheThirdItem)
{
    postest::Order o = postest::pedidoPadrao(postest::uniqueOrderId());
    for (auto& i : o.itens)
        i.qtd = QStringLiteral("1");
    o.eanSize = 50;
    o.itens[2].ean = QString(30, QLatin1Char('7'));
    select(o);
    const QString error = handOff();
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(puts(), 0);
    EXPECT_TRUE(onFeed(8812));
    EXPECT_TRUE(orderRows(o.orderId).isEmpty());
    EXPECT_EQ(itemsStartingWith(o.orderId), 0);
    EXPECT_TRUE(kept().isEmpty());
    EXPECT_FALSE(buttonEnabled());
}

// A journal that cannot be written stops the hand-off before the hub is asked.
TEST_F(HandoffFaults, JournalThatCannotBeWritten)
{
    // A file where the journal's folder should be.
    exe->write(QFileInfo(pos::Journal().folder()).fileName(), "not a folder");
    const postest::Order o = selectNew();
    ASSERT_EQ(handOff(), QString());
    ASSERT_EQ(closer->attentionMessages.size(), 1);
    EXPECT_TRUE(closer->attentionMessages[0].endsWith(
        QStringLiteral("O PEDIDO NÃO FOI ENVIADO E CONTINUA NA LISTA DA ZORU!!!")));
    EXPECT_EQ(puts(), 0);
    EXPECT_TRUE(onFeed(8812));
    EXPECT_TRUE(orderRows(o.orderId).isEmpty());
}

// An order kept in the journal whose rows the database refuses does not hold up the others, nor
// later hand-offs; the operator is told which order waits and why, once.
TEST_F(HandoffFaults, OneRefusedKeptOrderBlocksNothing)
{
    hub->sim().setAfterCommitStatus(500);
    postest::Order bad = postest::pedidoPadrao(postest::uniqueOrderId());
    for (auto& i : bad.itens)
        i.qtd = QStringLiteral("1");
    select(bad);
    ASSERT_EQ(handOff(), QString());
    ASSERT_EQ(kept(), QStringList{bad.orderId});
    // The entry's rows can no longer be written (an EAN too long for the column).
    {
        pos::Journal journal;
        auto entries = journal.load().entries;
        ASSERT_EQ(entries.size(), 1u);
        entries[0].order.itens[0].ean = QString(40, QLatin1Char('9'));
        journal.put(entries[0]);
    }

    hub->sim().setAfterCommitStatus(0);
    postest::Order good = postest::pedidoPadrao(postest::uniqueOrderId());
    good.zoruId = QStringLiteral("8813");
    select(good);
    closer->attentionMessages.clear();
    mainWindow().SpBTN_Faturar()->setEnabled(true);
    ASSERT_EQ(handOff(), QString());
    EXPECT_EQ(closer->attentionMessages, QStringList{kEnviado});
    EXPECT_EQ(orderRows(good.orderId).size(), 1);

    closer->attentionMessages.clear();
    frmPRINCIPAL->resolvePendingHandOffs(false);
    settleAfterOperations(); // its message comes once it has ended
    ASSERT_EQ(closer->attentionMessages.size(), 1);
    EXPECT_TRUE(closer->attentionMessages[0].contains(QStringLiteral("Nº %1: ").arg(bad.orderId)));
    EXPECT_EQ(kept(), QStringList{bad.orderId});
    // The same orders waiting for the same reason: not told again at the next refresh.
    frmPRINCIPAL->resolvePendingHandOffs(false);
    settleAfterOperations(); // its message comes once it has ended
    EXPECT_EQ(closer->attentionMessages.size(), 1);
    EXPECT_TRUE(orderRows(bad.orderId).isEmpty());
}

// Another workstation holds the order's lock (its hand-off under way): this one waits a bounded
// time, says so, writes nothing and asks nothing of the hub.
TEST_F(HandoffFaults, OrderLockedByAnotherWorkstation)
{
    const postest::Order o = selectNew();
    FbConnection other;
    fbtest::configure(other, database);
    other.open();
    pos::PosWriter holder(other);
    other.startTransaction();
    holder.lock(o.orderId);

    dm_Velcarion_Zoru->ConexaoBanco->setLockTimeoutSeconds(1);
    ASSERT_EQ(handOff(), QString());
    dm_Velcarion_Zoru->ConexaoBanco->setLockTimeoutSeconds(5);
    other.rollback();
    EXPECT_EQ(
        closer->attentionMessages,
        QStringList{QStringLiteral("O PEDIDO Nº %1 ESTÁ SENDO ENVIADO PARA O PDV\rPOR OUTRA ESTAÇÃO NESTE "
                                   "MOMENTO.\rAGUARDE E CONFIRA A LISTA!!!")
                        .arg(o.orderId)});
    EXPECT_TRUE(buttonEnabled());
    EXPECT_EQ(puts(), 0);
    EXPECT_TRUE(onFeed(8812));
    EXPECT_TRUE(orderRows(o.orderId).isEmpty());
    EXPECT_TRUE(kept().isEmpty());
}

// A resolution finds this very hand-off's rows committed (the program died before dropping the
// entry): the entry goes, nothing is written again, even after the point of sale cancelled them.
TEST_F(HandoffFaults, ResolutionNeverWritesTwice)
{
    const postest::Order o = selectNew();
    pos::JournalEntry survivor;
    pos::stepForTests = [&survivor](const char* step) {
        if (std::string(step) == "commit") {
            pos::Journal journal;
            survivor = journal.load().entries.at(0);
        }
    };
    ASSERT_EQ(handOff(), QString());
    pos::stepForTests = nullptr;
    ASSERT_EQ(orderRows(o.orderId).size(), 1);
    pos::Journal().put(survivor); // as if the program had died right after the database commit
    orderRows(QString());
    FbStatement cancel(*reader);
    cancel.prepare(QStringLiteral("UPDATE PEDIDOSWEB SET CANCELADO = 'Y' WHERE ORDER_ID = :O"));
    cancel.setText(QStringLiteral("O"), o.orderId);
    cancel.execute();

    frmPRINCIPAL->resolvePendingHandOffs(true);
    settleAfterOperations(); // its message comes once it has ended
    EXPECT_TRUE(kept().isEmpty());
    EXPECT_EQ(orderRows(o.orderId).size(), 1);
}

// The journal's round runs on a lane of its own. While its commit of a kept order waits on the hub,
// the operator's clicks are served at once; a hand-off of another order waits for that round alone,
// then goes on. Each order ends in the database once and off the feed, the journal empty. Closing
// the program with the round's commit unanswered ends within its bound and leaves the order kept.
class JournalRound : public HandoffFaults {
protected:
    void SetUp() override
    {
        HandoffFaults::SetUp();
        hubWithPutHook([this] {
            if (!hold.load())
                return;
            ++held;
            while (hold.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        UrlProducao = UrlHomologacao = hub->baseUrl();
    }
    void TearDown() override
    {
        hold = false;
        HandoffFaults::TearDown();
    }

    // An order whose commit the hub acted on and answered with a 500: kept, not written.
    postest::Order keptOrder()
    {
        const postest::Order o = selectNew();
        hub->sim().setAfterCommitStatus(500);
        EXPECT_EQ(handOff(), QString());
        hub->sim().setAfterCommitStatus(0);
        EXPECT_EQ(kept(), QStringList{o.orderId});
        EXPECT_TRUE(orderRows(o.orderId).isEmpty());
        return o;
    }

    // A round started as a refresh starts it, held at the hub with its commit sent.
    void roundHeldAtTheHub()
    {
        hold = true;
        closer->attentionMessages.clear();
        frmPRINCIPAL->resolvePendingHandOffs(false);
        ASSERT_TRUE(waitUntil([this] { return held.load() == 1; }, 15000));
    }

    std::atomic<bool> hold{false};
    std::atomic<int> held{0};
};

TEST_F(JournalRound, HoldsNoClickAndAHandOffWaitsForItAlone)
{
    const postest::Order a = keptOrder();
    roundHeldAtTheHub();
    qint64 clickWaited = -1;
    postClick([&clickWaited](qint64 ms) { clickWaited = ms; });
    ASSERT_TRUE(waitUntil([&] { return clickWaited >= 0; }, 5000));
    EXPECT_LT(clickWaited, 500);

    postest::Order b = postest::pedidoPadrao(postest::uniqueOrderId());
    b.zoruId = QStringLiteral("8813");
    select(b);
    closer->attentionMessages.clear();
    mainWindow().SpBTN_Faturar()->setEnabled(true);
    QTimer::singleShot(1000, [this] { hold = false; });
    ASSERT_EQ(handOff(), QString());

    ASSERT_EQ(orderRows(a.orderId).size(), 1);
    ASSERT_EQ(orderRows(b.orderId).size(), 1);
    // The round wrote its order before the hand-off wrote its own.
    EXPECT_LT(orderRows(a.orderId)[0]["CODIGO"].toLongLong(), orderRows(b.orderId)[0]["CODIGO"].toLongLong());
    EXPECT_TRUE(kept().isEmpty());
    EXPECT_FALSE(onFeed(8812));
    EXPECT_FALSE(onFeed(8813));
    EXPECT_TRUE(closer->attentionMessages.contains(kEnviado))
        << closer->attentionMessages.join("|").toStdString();
    EXPECT_TRUE(closer->attentionMessages.contains(
        QStringLiteral("GUARDADO(S) NESTA ESTAÇÃO E GRAVADO(S)\rAGORA NO PDV: Nº %1.").arg(a.orderId)));
}

TEST_F(JournalRound, ClosingWithItsCommitUnansweredLeavesTheOrderKept)
{
    const postest::Order a = keptOrder();
    roundHeldAtTheHub();
    QElapsedTimer closing;
    closing.start();
    frmPRINCIPAL->stopBackgroundWork();
    EXPECT_LT(closing.elapsed(), 10000);
    hold = false;
    EXPECT_EQ(kept(), QStringList{a.orderId});
    EXPECT_TRUE(orderRows(a.orderId).isEmpty());
}

// A minimize through the window system while the hub's answer is awaited (with details on, its
// filter reset would rebuild the list and read orders) starts nothing inside the hand-off: the
// commit names the order the hand-off began with, and those are the rows written.
TEST_F(HandoffFaults, AMinimizeDuringTheWaitChangesNothingOfTheHandOff)
{
    mainWindow().Timer()->stop();
    // The show handler takes the hub settings of the file.
    showAndWaitForShowHandler();
    hub = std::make_unique<TestHub>();
    ConfigDetails = QStringLiteral("1");
    const postest::Order o = selectNew();
    hub->sim().setLatencyMs(800);
    pos::stepForTests = [](const char* step) {
        if (std::string(step) == "hub")
            QTimer::singleShot(200, [] { frmPRINCIPAL->windowHandle()->showMinimized(); });
    };
    ASSERT_EQ(handOff(), QString());
    pos::stepForTests = nullptr;
    hub->sim().setLatencyMs(0);
    EXPECT_EQ(closer->attentionMessages, QStringList{kEnviado});
    QStringList commits;
    for (const auto& r : hub->sim().requests())
        if (r.method == "PUT")
            commits << QString::fromStdString(r.body);
    EXPECT_EQ(commits, QStringList{QStringLiteral("[ {\"id\": 8812, \"order_id\": %1} ]").arg(o.orderId)});
    EXPECT_EQ(orderRows(o.orderId).size(), 1);
    EXPECT_TRUE(kept().isEmpty());
}

// A second click on an order kept in the journal, with the hub down, up, or up but answering 404
// to a repeated commit: the kept entry is settled first, never written over nor removed by the new
// hand-off. Right after the click the order is in the database once or still kept; after the next
// refresh it is in the database once, or on the feed when the hub never took it.
TEST_F(HandoffFaults, SecondClickNeverLosesAKeptOrder)
{
    enum class HubAtClick { Down, Up, UpStrict };
    const struct {
        const char* name;
        std::function<void(zorusim::Simulator&)> keep;
        bool acted;   // the hub took the order at the first click
        bool refused; // and answered it with a refusal
    } kinds[] = {
        {"acted, answered 500", [](zorusim::Simulator& s) { s.setAfterCommitStatus(500); }, true, false},
        {"acted, never answered",
         [](zorusim::Simulator& s) {
             s.setAfterCommitStatus(-1);
             hubhttp::setTimeoutMs(1500);
         },
         true, false},
        {"acted, answered 404", [](zorusim::Simulator& s) { s.setAfterCommitStatus(404); }, true, true},
        {"not acted, answered 503", [](zorusim::Simulator& s) { s.setPutStatus(503); }, false, false},
        {"not acted, refused with 404", [](zorusim::Simulator& s) { s.setPutStatus(404); }, false, true},
    };
    const struct {
        const char* name;
        HubAtClick at;
    } hubs[] = {
        {"hub down", HubAtClick::Down}, {"hub up", HubAtClick::Up}, {"hub up, strict", HubAtClick::UpStrict}};
    for (const auto& k : kinds)
        for (const auto& h : hubs) {
            SCOPED_TRACE(std::string(k.name) + ", second click with the " + h.name);
            hub = std::make_unique<TestHub>();
            k.keep(hub->sim());
            const postest::Order o = selectNew();
            ASSERT_EQ(handOff(), QString());
            ASSERT_EQ(kept(), QStringList{o.orderId});
            hub->sim().setAfterCommitStatus(0);
            hub->sim().setPutStatus(0);
            hub->sim().releaseHeld();
            hubhttp::setTimeoutMs(30000);
            if (h.at == HubAtClick::Down)
                UrlProducao = UrlHomologacao = QStringLiteral("http://127.0.0.1:1/v2/orders/");
            if (h.at == HubAtClick::UpStrict)
                hub->sim().setRepeatedCommitStatus(404);

            closer->attentionMessages.clear();
            mainWindow().SpBTN_Faturar()->setEnabled(true);
            ASSERT_EQ(handOff(), QString());
            ASSERT_EQ(closer->attentionMessages.size(), 1);
            const bool writtenNow = orderRows(o.orderId).size() == 1;
            if (writtenNow) {
                EXPECT_EQ(closer->attentionMessages[0], kEnviado);
                EXPECT_TRUE(kept().isEmpty());
            } else {
                EXPECT_TRUE(closer->attentionMessages[0].startsWith(alreadyKept(o.orderId)))
                    << closer->attentionMessages[0].toStdString();
                EXPECT_EQ(kept(), QStringList{o.orderId});
            }
            EXPECT_TRUE(buttonEnabled());
            // The click settles the order when the hub answers a repeated commit with 204, or when
            // the order was still on the feed for it to take.
            EXPECT_EQ(writtenNow, h.at == HubAtClick::Up || (h.at == HubAtClick::UpStrict && !k.acted));

            hub->sim().setRepeatedCommitStatus(0);
            // Kept after a refusal of an entry the hub never took: it stays on the feed.
            expectSettledAfterResolution(o, !(h.at == HubAtClick::Down && k.refused && !k.acted));
        }
}

// A hub that answers 404, 409 or 200 to a commit of an entry it already took. The order kept after
// a 500 is never written on the feed's word: its absence from a page (full or not) proves nothing,
// since the hub also drops the entries of a cancelled order, and a cancellation on the page speaks
// against it. It waits with its reason shown until the operator settles it from the history: sent
// again (written on the hub's 204), or dropped (nothing written).
TEST_F(HandoffFaults, RepeatedCommitAnsweredOtherwiseWaitsForA204OrTheOperator)
{
    QTemporaryDir orders;
    for (const char* name : {"pedido-5531.json", "pedido-5532.json"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZORU_SOURCE_DIR "/sim/orders/") + QLatin1String(name),
                                orders.filePath(QLatin1String(name))));
    const QString pageSize = ConfigOrderList;
    const struct {
        int answer;
        bool cancelledOnPage;
        bool sendAgain;
    } cases[] = {{404, false, true}, {409, false, false}, {200, true, true}, {404, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.answer << (c.cancelledOnPage ? " cancelled" : "")
                                        << (c.sendAgain ? " sent again" : " dropped"));
        zorusim::Options options;
        options.ordersDir = orders.path().toStdString();
        hub.reset();
        hub = std::make_unique<TestHub>(false, options);
        hub->sim().setAfterCommitStatus(500);
        const postest::Order o = selectNew();
        ASSERT_EQ(handOff(), QString());
        ASSERT_EQ(kept(), QStringList{o.orderId});
        hub->sim().setAfterCommitStatus(0);
        hub->sim().setRepeatedCommitStatus(c.answer);

        frmPRINCIPAL->resolvePendingHandOffs(true); // no feed read, as at start-up
        settleAfterOperations();
        ConfigOrderList = QString::number(hub->sim().feedSize()); // a full page
        refreshAndResolve();
        ConfigOrderList = pageSize; // a page shorter than asked, without the entry
        if (c.cancelledOnPage)
            hub->sim().setFeedBody(
                QStringLiteral(R"([{"id":9901,"order_id":"%1","date":"2024-03-05T14:30:00.000Z",)"
                               R"("status":"CANCELED"}])")
                    .arg(o.orderId)
                    .toStdString());
        refreshAndResolve();
        EXPECT_EQ(kept(), QStringList{o.orderId});
        EXPECT_TRUE(orderRows(o.orderId).isEmpty()) << "written on no evidence";
        const pos::Journal::Found waiting = pos::Journal().find(o.orderId);
        EXPECT_TRUE(waiting.entry.lastError.contains(c.cancelledOnPage ? QStringLiteral("CANCELADO NA ZORU")
                                                                       : QString::number(c.answer)))
            << waiting.entry.lastError.toStdString();

        // The operator settles it: the hub answers 204 to its commit now.
        hub->sim().setRepeatedCommitStatus(0);
        const int putsBefore = puts();
        closer->attentionMessages.clear();
        frmPRINCIPAL->settleKeptByHand(o.orderId, c.sendAgain);
        settleAfterOperations();
        EXPECT_TRUE(kept().isEmpty());
        EXPECT_EQ(orderRows(o.orderId).size(), c.sendAgain ? 1 : 0);
        EXPECT_EQ(puts() - putsBefore, c.sendAgain ? 1 : 0);
        EXPECT_EQ(closer->attentionMessages.size(), 1);
    }
}

// A feed entry whose id came missing, null or as an object (read as no id) cannot be committed:
// refused at the hand-off, before the journal or the hub; nothing written.
TEST_F(HandoffFaults, AFeedEntryWithoutAnIdIsRefusedBeforeAnyCommit)
{
    postest::Order o = postest::pedidoPadrao(postest::uniqueOrderId());
    o.zoruId.clear();
    select(o);
    closer->attentionMessages.clear();
    const int putsBefore = puts();
    EXPECT_EQ(handOff(), QString());
    EXPECT_EQ(closer->attentionMessages, QStringList{pos::missingFeedIdText(o.orderId)});
    EXPECT_EQ(puts(), putsBefore);
    EXPECT_TRUE(kept().isEmpty());
    EXPECT_TRUE(orderRows(o.orderId).isEmpty());
}

// A journal file that cannot be read for a while (a failing disk or share) is not damaged: it
// stays where it is, the operator is told once, and the order is written once it reads again.
TEST_F(HandoffFaults, AJournalFileUnreadableForAWhile)
{
    hub->sim().setAfterCommitStatus(500);
    const postest::Order o = selectNew();
    ASSERT_EQ(handOff(), QString());
    hub->sim().setAfterCommitStatus(0);
    const QString file = pos::Journal().find(o.orderId).entry.file;
    ASSERT_FALSE(file.isEmpty());

    pos::unreadableForTests = [file](const QString& path) { return path == file; };
    closer->attentionMessages.clear();
    refreshAndResolve(false);
    refreshAndResolve(false);
    pos::unreadableForTests = nullptr;
    settleAfterOperations(); // the messages come once the operations have ended
    ASSERT_EQ(closer->attentionMessages.size(), 1) << "told once";
    EXPECT_TRUE(closer->attentionMessages[0].contains(QStringLiteral("NÃO PODE\rSER LIDO AGORA")));
    EXPECT_TRUE(closer->attentionMessages[0].contains(file));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(QDir(QFileInfo(file).path()).entryList({QStringLiteral("*danificado*")}), QStringList());
    EXPECT_TRUE(orderRows(o.orderId).isEmpty());

    expectSettledAfterResolution(o, true);
}
