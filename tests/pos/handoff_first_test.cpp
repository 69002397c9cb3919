// The hand-off's result comes first: the rebuild after it lists new orders that auto-print prints
// by itself, and the operator reads that the order went to the point of sale while the printer
// still works on them, not after.
#include "app/unt_PRINCIPAL.h"
#include "common/errors.h"
#include "data/fb_connection.h"
#include "handoff_fixture.h"
#include "settings/settings.h"
#include "support/condition_wait.h"
#include "support/firebird_env.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kEnviado = QStringLiteral("O PEDIDO FOI ENVIADO PARA O PDV\r\n FATURE O PEDIDO NO DIZIVEZO!!!");

QString fixtureOrder()
{
    QFile f(QStringLiteral(ZORU_TEST_DATA "/order-full.json"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QJsonObject order =
        QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("order")).toObject();
    return QString::fromUtf8(QJsonDocument(order).toJson(QJsonDocument::Compact));
}

class HandoffFirst : public HandoffFixture {};

TEST_F(HandoffFirst, TheResultShowsBeforeWhatTheRebuildPrintsByItself)
{
    const QString body = fixtureOrder();
    ASSERT_FALSE(body.isEmpty());
    QStringList entries;
    for (int i = 0; i < 3; ++i) {
        const QString id = postest::uniqueOrderId();
        hub->sim().setOrderBodyFor(id.toStdString(), body.toStdString());
        entries << QStringLiteral(
                       R"({"id":%1,"order_id":%2,"date":"2024-03-05T14:30:00.000Z","status":"CREATED"})")
                       .arg(97100 + i)
                       .arg(id);
    }
    hub->sim().setFeedBody(('[' + entries.join(',') + ']').toStdString());
    ConfigAutoImprimir = QStringLiteral("1");

    select(postest::pedidoPadrao(postest::uniqueOrderId()));
    closer->attentionMessages.clear();
    // A printer that does not come back until released: the three printouts wait on it.
    rec.holdPrints();
    QString error;
    try {
        frmPRINCIPAL->SpBTN_FaturarClick();
    } catch (const ZoruError& e) {
        error = e.text();
    }
    EXPECT_EQ(error, QString());
    EXPECT_TRUE(waitUntil([&] { return !closer->attentionMessages.isEmpty(); }, 10000));
    EXPECT_TRUE(rec.prints.isEmpty());
    rec.releasePrints();
    settleAfterOperations();
    ASSERT_FALSE(closer->attentionMessages.isEmpty());
    EXPECT_EQ(closer->attentionMessages.first(), kEnviado)
        << closer->attentionMessages.join('|').toStdString();
    EXPECT_EQ(rec.prints.size(), 3);
    ConfigAutoImprimir = QStringLiteral("0");
}

} // namespace
