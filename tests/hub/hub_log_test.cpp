// Every request to the hub leaves one line in the diagnostic log: method, address, status or the
// cause of the failure, and the time it took; never the key nor what the answer carried.
#include "common/diag_log.h"
#include "common/errors.h"
#include "hub/ZoruUNT.h"
#include "hub/hub_http.h"
#include "support/temp_exe.h"
#include "support/test_hub.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

QString logText(const TempExe& exe)
{
    QFile f(diaglog::fileFor(exe.iniPath(), QDate::currentDate()));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void tryOp(void (TZoru::*op)(bool, TRetornos&))
{
    TZoru zoru;
    TRetornos ret;
    try {
        (zoru.*op)(false, ret);
    } catch (const HubError&) {
    }
}

} // namespace

TEST(HubLog, OneLinePerRequestWithoutKeyOrBody)
{
    TempExe exe;
    diaglog::open(exe.iniPath(), QStringLiteral("BALCAO 1"));
    TestHub plain;
    const QString key = ChaveHomologacao;
    ASSERT_FALSE(key.isEmpty());
    const QString plainUrl = UrlHomologacao;
    LimiteFeed = QStringLiteral("20");
    OrderIdAtual = QStringLiteral("5531");
    tryOp(&TZoru::getFeedPedidos);
    tryOp(&TZoru::getConsultaPedidoID);

    // TLS with a CA nobody trusts: the handshake is refused.
    TestHub tls(true);
    tryOp(&TZoru::getFeedPedidos);

    // A port nobody listens on, then one that never answers.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    UrlHomologacao = QStringLiteral("http://127.0.0.1:%1/v2/orders/").arg(closed);
    tryOp(&TZoru::getFeedPedidos);
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    UrlHomologacao = QStringLiteral("http://127.0.0.1:%1/v2/orders/").arg(silent.serverPort());
    const int saved = hubhttp::timeoutMs();
    hubhttp::setTimeoutMs(300);
    tryOp(&TZoru::getFeedPedidos);
    hubhttp::setTimeoutMs(saved);

    ASSERT_TRUE(diaglog::flushForTests());
    diaglog::close();
    const QString log = logText(exe);
    const QStringList hubLines = log.split(QStringLiteral("\r\n")).filter(QStringLiteral(" hub: "));
    ASSERT_EQ(hubLines.size(), 5) << log.toStdString();
    const char* expected[] = {
        "BALCAO 1 hub: GET {base}feed\\?limit=20 -> 200 em \\d+ ms$",
        "BALCAO 1 hub: GET {base}5531 -> 200 em \\d+ ms$",
        "hub: GET https://.*feed\\?limit=20 -> falha: CONEXÃO SEGURA RECUSADA \\(.+\\) em \\d+ ms$",
        "hub: GET http://127.0.0.1:\\d+/v2/orders/feed\\?limit=20 -> falha: SEM RESPOSTA \\(CONEXÃO "
        "RECUSADA\\) em",
        "hub: GET .* -> falha: TEMPO DE ESPERA ESGOTADO \\(0[.,]3 s SEM RESPOSTA\\) em \\d+ ms$",
    };
    for (int i = 0; i < 5; ++i) {
        const QRegularExpression re(
            QString::fromUtf8(expected[i])
                .replace(QStringLiteral("{base}"), QRegularExpression::escape(plainUrl)));
        EXPECT_TRUE(re.match(hubLines[i]).hasMatch()) << hubLines[i].toStdString();
    }
    EXPECT_FALSE(log.contains(key));
    // What the answers carried (the order's customer, the feed's entries) stays out.
    EXPECT_FALSE(log.contains(QStringLiteral("Gonçalves")));
    EXPECT_FALSE(log.contains(QStringLiteral("order_id")));
}
