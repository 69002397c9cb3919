/*
 * Drives the main window and the attention dialog through their own handlers and checks what the
 * operator would see: start-up values, filters, tray menu, messages and sizes. A test that depends
 * on the settings file or on the connectivity answer arranges it before create(), which reads the
 * settings into the Config globals. The hub state is derived later, in FormShow, and only with a
 * connection. The fixture's rec collects sounds and connectivity checks, while closer collects the
 * attention messages, so a test that has to work the dialog itself drops closer first.
 */
#include "app/unt_PRINCIPAL.h"
#include "hub/hub_state.h"
#include "notify/unt_ALERTA.h"
#include "settings/settings.h"
#include "settings/unt_CONFIG.h"
#include "support/app_fixture.h"
#include "support/main_window.h"
#include "support/widget_text.h"
#include "widgets/controls.h"
#include "widgets/unt_ATENCAO.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

namespace {

// Compared as an ordered list both after the start and after a minimize, so moving an entry breaks
// both tests. The reset selects the first one, "Pendentes".
const QStringList kStartEntries{"Pendentes",    "Todos",  "Pagamento aprovado",
                                "Em criação",   "Criado", "Aguardando confirmação",
                                "Em preparação"};

} // namespace

using ShellTest = AppFixture;

// The folder holds no settings file beforehand, so the values checked are defaults and the file
// found afterwards was written by the start itself.
TEST_F(ShellTest, StartsInAnEmptyFolderWithTheDefaultSettingsFile)
{
    create();
    EXPECT_TRUE(QFile::exists(exe->iniPath()));
    EXPECT_EQ(ConfigOrderList, "20");
    EXPECT_EQ(ConfigTimerApi, "35");
    EXPECT_EQ(ConfigHomolog, "1");
    EXPECT_EQ(ConfigUrl, settings::kUrlProducao);
    EXPECT_TRUE(mainWindow().Timer()->isActive());
    EXPECT_FALSE(mainWindow().cl_Pedidos()->isEnabled());
    EXPECT_EQ(mainWindow().ContadorSegundos(), 0);
    EXPECT_EQ(comboEntries(mainWindow().cb_Filtro()), kStartEntries);
    EXPECT_EQ(frmPRINCIPAL->windowTitle(), "Velcarion - e-Commerce | Integração Zoru");
}

TEST_F(ShellTest, ShowingWithAConnectionDerivesTheHubStateAndHidesThePopup)
{
    exe->write("velcarion-zoru.ini",
               "[zoruconfig]\nkeyapi=segredo\nurl=https://hub.test/v2/orders/\nhomolog=0\n"
               "conexao=http://127.0.0.1:9\n");
    create();
    // Shown beforehand so that the last visibility check proves FormShow hid it.
    frm_Alerta->show();
    frmPRINCIPAL->show();
    frmPRINCIPAL->FormShow();
    EXPECT_EQ(rec.lastConnectivityAddress, "http://127.0.0.1:9");
    EXPECT_EQ(UrlProducao, "https://hub.test/v2/orders/");
    // keyapi fills ChaveHomologacao even with homolog=0, the setting that turns ModoProducao to 1.
    EXPECT_EQ(ChaveHomologacao, "segredo");
    EXPECT_EQ(ModoProducao, 1);
    EXPECT_FALSE(frm_Alerta->isVisible());
    EXPECT_EQ(frmConfiguracoes->edtChaveAPI->text(), "segredo");
    // The mask affects only the display: text() still returns the plain key, as the line before
    // relies on.
    EXPECT_EQ(frmConfiguracoes->edtChaveAPI->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(closer->attentionMessages.isEmpty());
}

TEST_F(ShellTest, ShowingWithoutAConnectionTellsTheOperatorAndChangesNothing)
{
    rec.connected = false;
    create();
    // Emptied after create(), so a value left in this global cannot hide whether FormShow derived
    // the hub state.
    UrlProducao.clear();
    frm_Alerta->show();
    frmPRINCIPAL->show();
    frmPRINCIPAL->FormShow();
    // An assertion that stops the test, since the next check indexes the first message.
    ASSERT_EQ(closer->attentionMessages.size(), 1);
    EXPECT_EQ(
        closer->attentionMessages[0],
        QStringLiteral(
            "É NECESSÁRIO TER UMA\r CONEXÃO COM A INTERNET ATIVA\r E SEM BLOQUEIOS.\rREINICIE O APLICATIVO "
            "\rQUANDO ESTIVER CONECTADO!!!"));
    EXPECT_TRUE(rec.sounds.contains("alert.wav"));
    EXPECT_TRUE(frm_Alerta->isVisible());
    EXPECT_EQ(UrlProducao, "");
    // The dialog keeps its built-in values.
    EXPECT_EQ(frmConfiguracoes->spEDT_Fila->text(), "20");
    EXPECT_EQ(frmConfiguracoes->cbHomologacao->currentText(), "Sim");
    // The address is what tells the cases apart: a default settings file gives kUrlProducao, while
    // "20" and "Sim" agree with the default settings too.
    EXPECT_EQ(frmConfiguracoes->edtURLApi->text(), settings::kUrlHomologacao);
}

TEST_F(ShellTest, MinimizeResetsTheFiltersAndHidesButTheTrayMenuDoesNot)
{
    create();
    frmPRINCIPAL->show();
    // Index, entries and selection all move away from their start values, so the reset must
    // restore each of them to pass.
    mainWindow().rg_FILTRO()->setItemIndex(2);
    mainWindow().cb_Filtro()->clear();
    mainWindow().cb_Filtro()->addItems({"Entregue", "Cancelado", "Devolvido"});
    mainWindow().cb_Filtro()->setCurrentIndex(1);

    frmPRINCIPAL->ExibirClick(); // the tray menu hides without resetting
    EXPECT_FALSE(frmPRINCIPAL->isVisible());
    EXPECT_EQ(mainWindow().rg_FILTRO()->itemIndex(), 2);
    EXPECT_EQ(mainWindow().cb_Filtro()->currentText(), "Cancelado");
    frmPRINCIPAL->ExibirClick();
    EXPECT_TRUE(frmPRINCIPAL->isVisible());

    frmPRINCIPAL->showMinimized();
    // The hide may follow the state change only once events run, hence the polling; the checks
    // after it rely on the reset being done by then.
    QTRY_VERIFY(!frmPRINCIPAL->isVisible());
    EXPECT_EQ(mainWindow().rg_FILTRO()->itemIndex(), 0);
    EXPECT_EQ(comboEntries(mainWindow().cb_Filtro()), kStartEntries);
    EXPECT_EQ(mainWindow().cb_Filtro()->currentText(), "Pendentes");
    // With the minimized state left set, the next show() would bring the window back minimized.
    EXPECT_FALSE(frmPRINCIPAL->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(frm_Alerta->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(ShellTest, TrayIconAndMenuFollowTheWindowsVisibility)
{
    create();
    frmPRINCIPAL->show();
    // The caption is worked out when the menu opens, so the handler has to run again after each
    // change of visibility.
    frmPRINCIPAL->PopupMenuPopup();
    EXPECT_EQ(mainWindow().Exibir()->text(), "Minimizar");
    frmPRINCIPAL->TrayIconClick(); // visible: nothing changes
    EXPECT_TRUE(frmPRINCIPAL->isVisible());
    frmPRINCIPAL->hide();
    frmPRINCIPAL->PopupMenuPopup();
    EXPECT_EQ(mainWindow().Exibir()->text(), "Mostrar");
    frmPRINCIPAL->TrayIconClick();
    EXPECT_TRUE(frmPRINCIPAL->isVisible());
    EXPECT_TRUE(mainWindow().TrayIcon()->isVisible());
}

TEST_F(ShellTest, AttentionDialogCentresAFourLineMessage)
{
    create();
    // Mixes lone \r with \r\n: four lines must give exactly three \n, so the pair counts as one
    // break, not two.
    frmATENCAO->setMessage("PRIMEIRA LINHA\rSEGUNDA\r\nTERCEIRA LINHA MAIS LONGA\rQUARTA");
    frmATENCAO->show();
    QLabel* l = frmATENCAO->lb_AtencaoMessagem;
    EXPECT_EQ(l->text().count('\n'), 3);
    const QSize outer = frmATENCAO->frameGeometry().size();
    // A centre can fall on a half pixel when a size is odd; the tolerance of 1 absorbs it.
    EXPECT_NEAR(l->x() + l->width() / 2.0, outer.width() / 2.0, 1.0);
    EXPECT_NEAR(l->y() + l->height() / 2.0, outer.height() / 2.0, 1.0);
    EXPECT_TRUE(l->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(rec.sounds, QStringList{"alert.wav"});
    frmATENCAO->hide();
}

TEST_F(ShellTest, AttentionBlinkStepsAlternateColours)
{
    create();
    struct Step {
        int title, frame;
    } steps[] = {
        {6466815, 327679},
        {255, 255},
        {6466815, 327679},
    };
    // The third step expects the first one's colours again, which shows two alternating states and
    // not a longer cycle.
    for (const Step& s : steps) {
        frmATENCAO->BlinkStep();
        EXPECT_EQ(winColorValue(textColor(frmATENCAO->lb_AtencaoTitulo)), s.title);
        EXPECT_EQ(winColorValue(frmATENCAO->shape_Alerta->penColor()), s.frame);
    }
}

// A settings file the program cannot read: the operator is told once, and the file stays.
TEST_F(ShellTest, AnUnreadableSettingsFileIsReportedOnceAndLeftAlone)
{
    // A folder under the file's name cannot be opened as a file, whatever rights the test runs
    // with.
    ASSERT_TRUE(QDir(exe->dir()).mkdir("velcarion-zoru.ini"));
    create();
    const QString expected =
        QStringLiteral("NÃO FOI POSSÍVEL LER O ARQUIVO\r DE CONFIGURAÇÕES:\r%1\rO PROGRAMA "
                       "SEGUE COM OS\r VALORES PADRÃO!!!")
            .arg(exe->iniPath());
    QTRY_COMPARE(closer->attentionMessages, QStringList{expected});
    // Gives a second report still queued the chance to appear before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(closer->attentionMessages.size(), 1);
    EXPECT_TRUE(QFileInfo(exe->iniPath()).isDir());
    EXPECT_EQ(ConfigTimerApi, "35");
}

// A second message asked for while one is on screen waits its turn: each is shown whole, one
// after the other, each with its sound, and each caller returns once its own was closed.
TEST_F(ShellTest, MessagesAreShownOneAfterAnother)
{
    create();
    closer.reset(); // the operator below reads and closes the dialog
    QString onScreenWhenSecondAsked;
    QStringList returned;
    // Queued before the first message is asked for, it runs inside that dialog's wait, and its own
    // showAttention then waits nested in the first call.
    QTimer::singleShot(0, [&] {
        onScreenWhenSecondAsked = frmATENCAO->message();
        showAttention(QStringLiteral("SEGUNDA"));
        returned << "segunda";
    });
    // What the operator saw before each "Ok": the message, the sounds heard so far, whether the
    // second caller had returned. The dialog stays a moment, so the second asks while it is up.
    QStringList seen;
    // Counts only ticks with the dialog visible: at 10 ms each, "Ok" comes on the fifth, about 50
    // ms in, and the count restarts for the next message.
    int ticksVisible = 0;
    QTimer operatorTimer;
    QObject::connect(&operatorTimer, &QTimer::timeout, [&] {
        if (!frmATENCAO->isVisible() || ++ticksVisible < 5)
            return;
        ticksVisible = 0;
        seen << QStringLiteral("%1, %2 som(ns), segunda voltou: %3")
                    .arg(frmATENCAO->message())
                    .arg(rec.sounds.count("alert.wav"))
                    .arg(returned.contains("segunda") ? "sim" : "não");
        frmATENCAO->lb_AtencaoOkClick();
    });
    operatorTimer.start(10);

    showAttention(QStringLiteral("PRIMEIRA"));
    returned << "primeira";

    EXPECT_EQ(onScreenWhenSecondAsked, "PRIMEIRA");
    EXPECT_EQ(seen, (QStringList{"PRIMEIRA, 1 som(ns), segunda voltou: não",
                                 "SEGUNDA, 2 som(ns), segunda voltou: não"}));
    // The second call is nested in the first one's wait, so it returns first although its message
    // was closed last.
    EXPECT_EQ(returned, (QStringList{"segunda", "primeira"}));
    EXPECT_FALSE(frmATENCAO->isVisible());
}

// The minimum of 800 x 600 is the window's outer size, frame included; the design's 784 x 561
// client area fits in it with the frame of the workstation.
TEST_F(ShellTest, MinimumSizeIsTheOuterSize)
{
    showMainWindow();
    // resize() and size() exclude the frame. With a frame of 16 x 39, the outer 800 x 600 leaves
    // the 784 x 561 client area; without a frame both sizes are 800 x 600.
    const QSize frame = frmPRINCIPAL->frameGeometry().size() - frmPRINCIPAL->size();
    frmPRINCIPAL->resize(300, 200);
    QTRY_COMPARE(frmPRINCIPAL->frameGeometry().size(), QSize(800, 600));
    EXPECT_EQ(frmPRINCIPAL->size(), QSize(800, 600) - frame);
    frmPRINCIPAL->resize(1000, 700);
    QTRY_COMPARE(frmPRINCIPAL->size(), QSize(1000, 700));
}
