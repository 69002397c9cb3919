#include "list_fixture.h"

#include "app/controls.h"
#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "hub/hub_state.h"
#include "notify/unt_ALERTA.h"
#include "settings/settings.h"
#include "settings/unt_CONFIG.h"

#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using PollingTest = ListFixture;

namespace {

// Ticks (1-based) that refreshed among `count` ticks.
QList<int> refreshingTicks(int count, const std::function<int()>& feedReads)
{
    QList<int> out;
    for (int i = 1; i <= count; ++i) {
        const int before = feedReads();
        frmPRINCIPAL->TimerTimer();
        if (feedReads() != before)
            out << i;
    }
    return out;
}

} // namespace

TEST_F(PollingTest, RefreshesOnTheFirstTickThenEveryIntervalTicks)
{
    for (const char* interval : {"35", "40"}) {
        SCOPED_TRACE(interval);
        frmPRINCIPAL->ContadorSegundos = 0;
        ConfigTimerApi = interval;
        const int n = QString(interval).toInt();
        const QList<int> ticks = refreshingTicks(2 * n + 2, [this] { return feedReads(); });
        EXPECT_EQ(ticks, (QList<int>{1, n + 1, 2 * n + 1}));
        EXPECT_TRUE(frmPRINCIPAL->Timer->isActive());
        EXPECT_TRUE(frmPRINCIPAL->cl_Pedidos->isEnabled());
        EXPECT_EQ(frmPRINCIPAL->ContadorSegundos, 2);
    }
    EXPECT_EQ(frmPRINCIPAL->lb_Pendentes->text(), "Quantidade na Lista: 5");
    EXPECT_EQ(frm_Alerta->lb_NovosPedidosFila->text(), "Novos Pedidos na fila:5");
    EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$")
                    .match(frmPRINCIPAL->lb_DataHora->text())
                    .hasMatch())
        << frmPRINCIPAL->lb_DataHora->text().toStdString();
}

TEST_F(PollingTest, LoweringTheIntervalBelowTheCountRefreshesAtOnce)
{
    ConfigTimerApi = "900";
    frmPRINCIPAL->TimerTimer();
    for (int i = 0; i < 50; ++i)
        frmPRINCIPAL->TimerTimer();
    const int before = feedReads();
    ASSERT_EQ(frmPRINCIPAL->ContadorSegundos, 51);
    ConfigTimerApi = "35";
    frmPRINCIPAL->TimerTimer();
    EXPECT_EQ(feedReads(), before + 1);
    EXPECT_EQ(frmPRINCIPAL->ContadorSegundos, 1);
}

TEST_F(PollingTest, AFailedRebuildStopsPollingUntilTheSettingsDialogCloses)
{
    frmPRINCIPAL->cb_Filtro->setCurrentText("Todos");
    frmPRINCIPAL->TimerTimer();
    ASSERT_EQ(frmPRINCIPAL->cl_Pedidos->itemCount(), 5);
    frmPRINCIPAL->ContadorSegundos = 35;
    serveFeed("{\"erro\":1}");
    frmPRINCIPAL->TimerTimer();
    EXPECT_EQ(frmPRINCIPAL->cl_Pedidos->itemCount(), 0);
    EXPECT_FALSE(frmPRINCIPAL->cl_Pedidos->isEnabled());
    EXPECT_FALSE(frmPRINCIPAL->Timer->isActive());
    EXPECT_EQ(frmPRINCIPAL->ContadorSegundos, 0);
    EXPECT_TRUE(closer->attentionMessages.isEmpty()); // the feed text was neither empty nor 403/503

    serveFeed("");
    frmConfiguracoes->fillFromSettings(); // its close applies what it shows
    frmConfiguracoes->show();
    frmConfiguracoes->close();
    EXPECT_TRUE(frmPRINCIPAL->Timer->isActive());
    const int before = feedReads();
    frmPRINCIPAL->TimerTimer();
    EXPECT_EQ(feedReads(), before + 1);
    EXPECT_EQ(frmPRINCIPAL->cl_Pedidos->itemCount(), 5);
    EXPECT_TRUE(frmPRINCIPAL->cl_Pedidos->isEnabled());
}

TEST_F(PollingTest, HiddenWindowWithOrdersRaisesThePopupAtEveryRefresh)
{
    frmPRINCIPAL->cb_Filtro->setCurrentText("Todos");
    ASSERT_FALSE(frmPRINCIPAL->isVisible());
    frmPRINCIPAL->TimerTimer();
    EXPECT_TRUE(frm_Alerta->isVisible());
    EXPECT_TRUE(frm_Alerta->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(frm_Alerta->lb_NovosPedidosFila->text(), "Novos Pedidos na fila:5");
    // Its show handler plays the sound, and the tick starts it again.
    EXPECT_EQ(rec.sounds, (QStringList{"zoru2.wav", "zoru2.wav"}));

    frmPRINCIPAL->ContadorSegundos = 35;
    frmPRINCIPAL->TimerTimer();
    EXPECT_EQ(rec.sounds.count("zoru2.wav"), 3);
    EXPECT_TRUE(frm_Alerta->isVisible());
}

TEST_F(PollingTest, NoPopupWhileTheWindowIsVisibleOrTheListIsEmpty)
{
    frmPRINCIPAL->cb_Filtro->setCurrentText("Todos");
    frmPRINCIPAL->show();
    QTest::qWait(20); // its show handler runs
    frmPRINCIPAL->TimerTimer();
    EXPECT_FALSE(frm_Alerta->isVisible());
    EXPECT_EQ(frmPRINCIPAL->lb_Pendentes->text(), "Quantidade na Lista: 5");
    EXPECT_FALSE(rec.sounds.contains("zoru2.wav"));

    frmPRINCIPAL->hide();
    serveFeed("[]");
    frmPRINCIPAL->ContadorSegundos = 35;
    frmPRINCIPAL->TimerTimer();
    EXPECT_FALSE(frm_Alerta->isVisible());
    EXPECT_EQ(frm_Alerta->lb_NovosPedidosFila->text(), "Novos Pedidos na fila:0");
}

TEST_F(PollingTest, WithoutInternetBothListsAreEmptied)
{
    frmPRINCIPAL->cb_Filtro->setCurrentText("Todos");
    frmPRINCIPAL->show();
    QTest::qWait(20);
    frmPRINCIPAL->TimerTimer();
    frmPRINCIPAL->cl_Itens->setItemCount(4);
    rec.connected = false;
    UrlHomologacao = deadHubUrl();
    frmPRINCIPAL->ContadorSegundos = 35;
    frmPRINCIPAL->TimerTimer();
    EXPECT_EQ(frmPRINCIPAL->lb_Pendentes->text(), "Sem Internet!!!");
    EXPECT_EQ(frm_Alerta->lb_NovosPedidosFila->text(), "Sem conexão com a internet!!!");
    EXPECT_EQ(frmPRINCIPAL->cl_Pedidos->itemCount(), 0);
    EXPECT_EQ(frmPRINCIPAL->cl_Itens->itemCount(), 0);
    EXPECT_EQ(frmPRINCIPAL->lb_PedidoRealizadoEM->text(), "Servidor Zoru Offline no momento.");
    EXPECT_TRUE(frmPRINCIPAL->Timer->isActive());
}

TEST_F(PollingTest, ATickDueDuringAnOrderLoadRefreshesRightAfterIt)
{
    frmPRINCIPAL->TimerTimer();
    const int before = feedReads();
    frmPRINCIPAL->ContadorSegundos = 35;
    {
        BusyGuard load;
        frmPRINCIPAL->TimerTimer();
        EXPECT_EQ(feedReads(), before);
        EXPECT_FALSE(frmPRINCIPAL->Timer->isActive());
        frmPRINCIPAL->TimerTimer(); // a second tick while busy changes nothing
    }
    QTRY_COMPARE(feedReads(), before + 1);
    EXPECT_TRUE(frmPRINCIPAL->Timer->isActive());
    EXPECT_EQ(frmPRINCIPAL->ContadorSegundos, 1);
}

TEST_F(PollingTest, PopupBlinksOverThreeTicks)
{
    frmPRINCIPAL->ContadorSegundos = 1;
    const struct {
        int count, background;
    } expected[] = {{16728223, 7003136}, {14191360, 16777215}, {16728223, 7003136}};
    for (const auto& e : expected) {
        frmPRINCIPAL->TimerTimer();
        EXPECT_EQ(winColorValue(textColor(frm_Alerta->lb_NovosPedidosFila)), e.count);
        EXPECT_EQ(winColorValue(backgroundColor(frm_Alerta)), e.background);
    }
    EXPECT_EQ(feedReads(), 0);
    EXPECT_EQ(frmPRINCIPAL->ContadorSegundos, 4);
}
