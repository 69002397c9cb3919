/*
 * Tests the popup frm_Alerta: where it is placed, how its colours blink, which sound it plays when
 * shown and what a click does. A click that counts swaps two windows, hiding the popup and showing
 * frmPRINCIPAL. The fixture's tests call create() before they touch either window, and read the
 * sounds and connectivity tests that took place from rec.
 */
#include "app/unt_PRINCIPAL.h"
#include "notify/unt_ALERTA.h"
#include "support/app_fixture.h"
#include "support/main_window.h"
#include "widgets/controls.h"

#include <QScreen>
#include <QTest>
#include <QTimer>

using AlertaTest = AppFixture;

TEST(AlertaPlacement, LowerRightOfTheScreen)
{
    // The popup's right edge sits 3 pixels and its bottom edge 47 pixels inside the screen: 1920 -
    // 320 - 3 = 1597 and 1080 - 118 - 47 = 915. The third row shows that the screen's own origin
    // is added: 1920 + 1280 - 320 - 3 = 2877.
    const struct {
        QRect screen;
        QPoint at;
    } cases[] = {
        {{0, 0, 1920, 1080}, {1597, 915}},
        {{0, 0, 1366, 768}, {1043, 603}},
        {{1920, 0, 1280, 1024}, {2877, 859}}, // a primary screen right of another
    };
    for (const auto& c : cases)
        EXPECT_EQ(alertaPosition(c.screen, {320, 118}), c.at) << c.screen.width() << "x" << c.screen.height();
}

TEST_F(AlertaTest, BlinkStepsAlternateColours)
{
    create();
    // The third step repeats the first, so the colours switch between two states and do not run on
    // through a longer list.
    struct Step {
        int count, background;
    } steps[] = {
        {16728223, 7003136},
        {14191360, 16777215},
        {16728223, 7003136},
    };
    for (const Step& s : steps) {
        frm_Alerta->LabelBlinkStep();
        frm_Alerta->BackgroundBlinkStep();
        EXPECT_EQ(winColorValue(textColor(frm_Alerta->lb_NovosPedidosFila)), s.count);
        EXPECT_EQ(winColorValue(backgroundColor(frm_Alerta)), s.background);
    }
}

TEST_F(AlertaTest, ShowsBorderlessOnTopAtItsPlaceWithItsSound)
{
    create();
    EXPECT_EQ(frm_Alerta->size(), QSize(320, 118));
    EXPECT_TRUE(frm_Alerta->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(frm_Alerta->windowFlags() & Qt::WindowStaysOnTopHint);
    frm_Alerta->show();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(frm_Alerta->pos(), alertaPosition(screen, {320, 118}));
    // QRect::right() is the last pixel inside, left + width - 1, so on a screen 1920 wide 1916 is
    // compared with 1919 - 3.
    EXPECT_EQ(frm_Alerta->geometry().right(), screen.right() - 3);
    EXPECT_EQ(rec.sounds, QStringList{"zoru2.wav"});
    // Shown again while visible: no second placement or sound from the show handler.
    frm_Alerta->show();
    EXPECT_EQ(rec.sounds.size(), 1);
}

TEST_F(AlertaTest, ClicksBringTheMainWindowBackButASingleClickOnTheLogoDoesNot)
{
    create();
    const struct {
        const char* where;
        std::function<void()> click;
        bool bringsBack;
    } cases[] = {
        {"(clique aqui para visualizar)",
         [] { QTest::mouseClick(frm_Alerta->lb_Desc3_POPUP, Qt::LeftButton); }, true},
        {"count", [] { QTest::mouseClick(frm_Alerta->lb_NovosPedidosFila, Qt::LeftButton); }, true},
        {"title", [] { QTest::mouseClick(frm_Alerta->lb_Titulo_TORVASYSTEM, Qt::LeftButton); }, true},
        {"background", [] { QTest::mouseClick(frm_Alerta, Qt::LeftButton, {}, QPoint(4, 20)); }, true},
        {"logo, single", [] { QTest::mouseClick(frm_Alerta->img_Logo_ZORU, Qt::LeftButton); }, false},
        {"logo, double", [] { QTest::mouseDClick(frm_Alerta->img_Logo_ZORU, Qt::LeftButton); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // Each row has to start from the same state, since a click that worked leaves the main
        // window shown, the popup hidden and its stay-on-top flag off.
        frmPRINCIPAL->hide();
        setStayOnTop(frm_Alerta, true);
        frm_Alerta->show();
        c.click();
        EXPECT_EQ(frmPRINCIPAL->isVisible(), c.bringsBack);
        EXPECT_EQ(frm_Alerta->isVisible(), !c.bringsBack);
        if (c.bringsBack) {
            EXPECT_FALSE(frm_Alerta->windowFlags() & Qt::WindowStaysOnTopHint);
        }
    }
}

// A click brings the main window back once and silently: the popup's sound does not play again
// and the popup does not come back for a moment (no flicker).
TEST_F(AlertaTest, AClickBringsTheWindowBackOnceWithoutSoundOrFlicker)
{
    create();
    // With the main window's timer stopped, the counts below come from the click and not from a
    // tick during the wait.
    mainWindow().Timer()->stop();
    setStayOnTop(frm_Alerta, true);
    frm_Alerta->show();
    ASSERT_EQ(rec.sounds, QStringList{"zoru2.wav"});
    struct ShowCounter : QObject {
        int shows = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // The filter is installed after the first show, so it counts later ones only;
            // returning false lets the popup handle the event as usual.
            shows += e->type() == QEvent::Show;
            return false;
        }
    } counter;
    frm_Alerta->installEventFilter(&counter);

    QTest::mouseClick(frm_Alerta->lb_Desc3_POPUP, Qt::LeftButton);
    QTRY_COMPARE(rec.connectivityTests, 1); // the main window's show handler, once
    QCoreApplication::processEvents();      // a second show handler would be queued by now
    EXPECT_EQ(rec.connectivityTests, 1);
    EXPECT_TRUE(frmPRINCIPAL->isVisible());
    EXPECT_FALSE(frm_Alerta->isVisible());
    EXPECT_EQ(counter.shows, 0);
    EXPECT_EQ(rec.sounds, QStringList{"zoru2.wav"});
    EXPECT_FALSE(frm_Alerta->windowFlags() & Qt::WindowStaysOnTopHint);
}
