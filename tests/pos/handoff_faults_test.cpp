#include "app/controls.h"
#include "app/unt_PRINCIPAL.h"
#include "data/fb_connection.h"
#include "data/unt_DM.h"
#include "handoff_fixture.h"
#include "hub/hub_http.h"
#include "hub/hub_state.h"
#include "pos/handoff.h"
#include "support/firebird_env.h"
#include "support/tcp_tools.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <atomic>

namespace {

const QString kEnviado = QStringLiteral("O PEDIDO FOI ENVIADO PARA O PDV\r\n FATURE O PEDIDO NO DIZIVEZO!!!");
const QString kHubRecusou = QStringLiteral("SERVIDOR DA ZORU\r NÃO ESTÃ FUNCIOANDO NO MOMENTO\r RENICIE O "
                                           "APLICATIVO.\r E TENTE FATURAR O PEDIDO \rMAIS TARDE!");
const QString kDuplicado =
    QStringLiteral("O PEDIDO JÁ FOI ENVIADO PARA \r\nO PDV ANTERIORMENTE.\r\nIMPRIMA O CUPOM NO DIZIVEZO");

// The feed entry of the second sample order, for a second hand-off on the same hub.
postest::Order segundo()
{
    postest::Order o = postest::pedidoPadrao(postest::uniqueOrderId());
    o.zoruId = QStringLiteral("8813");
    return o;
}

} // namespace

// Where an order ends for every fault, and what the operator saw. An order is always on the feed,
// in the database or in the recovery file, and never twice in the database.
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

    // Hands off a second order on a working hub and database: the kept orders go in first.
    void secondHandOffWritesKept(const postest::Order& first)
    {
        hub->sim().setPutStatus(0);
        UrlProducao = UrlHomologacao = hub->baseUrl();
        frmPRINCIPAL->SpBTN_Faturar->setEnabled(true);
        const postest::Order next = segundo();
        select(next);
        closer->attentionMessages.clear();
        ASSERT_EQ(handOff(), QString());
        EXPECT_EQ(closer->attentionMessages, QStringList{kEnviado});
        EXPECT_EQ(orderRows(first.orderId).size(), 1);
        EXPECT_EQ(itemRows(orderRows(first.orderId).value(0)["CODIGO"].toLongLong()).size(), 2);
        EXPECT_EQ(orderRows(next.orderId).size(), 1);
        EXPECT_TRUE(kept().isEmpty());
    }
};

TEST_F(HandoffFaults, HubAnswers)
{
    const struct {
        int status;
        bool written;
        QString message;
    } cases[] = {{0, true, kEnviado}, {404, false, kHubRecusou}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        hub = std::make_unique<TestHub>();
        hub->sim().setPutStatus(c.status);
        const postest::Order o = postest::pedidoPadrao(postest::uniqueOrderId());
        select(o);
        closer->attentionMessages.clear();
        frmPRINCIPAL->SpBTN_Faturar->setEnabled(true);
        ASSERT_EQ(handOff(), QString());
        EXPECT_EQ(closer->attentionMessages, QStringList{c.message});
        EXPECT_EQ(orderRows(o.orderId).size(), c.written ? 1 : 0);
        EXPECT_EQ(onFeed(8812), !c.written);
        EXPECT_TRUE(kept().isEmpty());
        EXPECT_EQ(buttonEnabled(), c.written);
    }
}

// A 500 counts as no answer: rolled back, kept, written at the next hand-off; the order, still
// on the feed, is then refused as sent before.
TEST_F(HandoffFaults, HubFailsWith500)
{
    hub->sim().setPutStatus(500);
    const postest::Order o = postest::pedidoPadrao(postest::uniqueOrderId());
    select(o);
    EXPECT_NE(handOff(), QString());
    EXPECT_TRUE(closer->attentionMessages.isEmpty());
    EXPECT_FALSE(buttonEnabled());
    EXPECT_TRUE(orderRows(o.orderId).isEmpty());
    EXPECT_TRUE(onFeed(8812));
    EXPECT_EQ(kept(), QStringList{o.orderId});

    secondHandOffWritesKept(o);

    frmPRINCIPAL->SpBTN_Faturar->setEnabled(true);
    select(o);
    closer->attentionMessages.clear();
    ASSERT_EQ(handOff(), QString());
    EXPECT_EQ(closer->attentionMessages, QStringList{kDuplicado});
    EXPECT_FALSE(onFeed(8812));
    EXPECT_EQ(orderRows(o.orderId).size(), 1);
}

// The hub takes the order off its feed and the answer never comes.
TEST_F(HandoffFaults, NoAnswerAfterTheHubActed)
{
    std::atomic<TcpProxy*> toCut{nullptr};
    hubWithPutHook([&toCut] {
        if (TcpProxy* p = toCut.load())
            p->cut();
    });
    TcpProxy proxy(quint16(hub->sim().port()));
    toCut = &proxy;
    hubhttp::setTimeoutMs(3000);
    UrlProducao = UrlHomologacao = QStringLiteral("http://127.0.0.1:%1/v2/orders/").arg(proxy.port());

    const postest::Order o = postest::pedidoPadrao(postest::uniqueOrderId());
    select(o);
    EXPECT_NE(handOff(), QString());
    toCut = nullptr;
    hubhttp::setTimeoutMs(30000);
    EXPECT_FALSE(buttonEnabled());
    EXPECT_TRUE(orderRows(o.orderId).isEmpty());
    UrlProducao = UrlHomologacao = hub->baseUrl();
    EXPECT_FALSE(onFeed(8812));
    EXPECT_EQ(kept(), QStringList{o.orderId});

    secondHandOffWritesKept(o);
}

// A database that cannot be opened stops the hand-off before the hub is asked.
TEST_F(HandoffFaults, DatabaseDownBeforeTheHandOff)
{
    pointAt(fbtest::database(), QStringLiteral("127.0.0.1/1"));
    const postest::Order o = postest::pedidoPadrao(postest::uniqueOrderId());
    select(o);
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

// The hub took the order and the database connection goes before the commit: the rows are kept
// and the operator is told; the next hand-off writes them.
TEST_F(HandoffFaults, FinalCommitFails)
{
    TcpProxy dbProxy(3050);
    hubWithPutHook([&dbProxy] { dbProxy.cut(); });
    pointAt(fbtest::database(), QStringLiteral("127.0.0.1/%1").arg(dbProxy.port()));
    const postest::Order o = postest::pedidoPadrao(postest::uniqueOrderId());
    select(o);
    ASSERT_EQ(handOff(), QString());
    ASSERT_EQ(closer->attentionMessages.size(), 1);
    EXPECT_TRUE(closer->attentionMessages[0].startsWith(
        QStringLiteral("O PEDIDO Nº %1 SAIU DA LISTA DA ZORU,\rMAS O BANCO DE DADOS NÃO CONFIRMOU")
            .arg(o.orderId)));
    EXPECT_TRUE(closer->attentionMessages[0].contains(pos::arquivoRecuperacao()));
    EXPECT_EQ(QFileInfo(pos::arquivoRecuperacao()).dir(), QFileInfo(exe->iniPath()).dir());
    EXPECT_FALSE(buttonEnabled());
    EXPECT_FALSE(onFeed(8812));
    EXPECT_EQ(kept(), QStringList{o.orderId});
    pointAt(fbtest::database());
    EXPECT_TRUE(orderRows(o.orderId).isEmpty());

    secondHandOffWritesKept(o);
}
