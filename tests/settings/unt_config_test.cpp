// The settings dialog: what it shows and saves, how it pauses polling, and its auto-print row,
// which fits the fixed layout and saves like the other flags.
#include "app/unt_PRINCIPAL.h"
#include "hub/hub_state.h"
#include "settings/settings.h"
#include "settings/unt_CONFIG.h"
#include "support/app_fixture.h"
#include "support/main_window.h"
#include "widgets/controls.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

// The next widget the Tab key reaches: an editable box's own line edit is part of the box.
QWidget* nextTabStop(QWidget* w)
{
    QWidget* n = w->nextInFocusChain();
    while (n != w && (w->isAncestorOf(n) || !(n->focusPolicy() & Qt::TabFocus)))
        n = n->nextInFocusChain();
    return n;
}

} // namespace

class ConfigDialog : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        create();
    }
};

TEST_F(ConfigDialog, TheAutoPrintRowFitsTheFixedLayout)
{
    TfrmConfiguracoes* d = frmConfiguracoes;
    d->show();
    const QRect client(QPoint(0, 0), d->size());
    ASSERT_EQ(d->size(), QSize(384, 411));
    const QList<QWidget*> ours{d->lb_ImprimirAutomaticamente, d->cbImprimirAutomaticamente};
    for (QWidget* w : ours) {
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_TRUE(client.contains(w->geometry())) << w->geometry().x() << "," << w->geometry().y();
        // The text is whole: the label is as wide as it needs.
        if (auto* l = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(l->text(), QStringLiteral("Imprimir pedidos novos automaticamente:"));
            EXPECT_GE(l->width(), l->sizeHint().width());
        }
        for (QWidget* other : d->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!other->isVisible() || ours.contains(other))
                continue;
            EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                << "overlaps a " << other->metaObject()->className() << " at " << other->geometry().x() << ","
                << other->geometry().y();
        }
    }
    EXPECT_FALSE(
        d->lb_ImprimirAutomaticamente->geometry().intersects(d->cbImprimirAutomaticamente->geometry()));
    // In the tab order between the details box and the key.
    EXPECT_EQ(nextTabStop(d->cbExibeDetalhesPedidos), d->cbImprimirAutomaticamente);
    EXPECT_EQ(nextTabStop(d->cbImprimirAutomaticamente), d->edtChaveAPI);
    d->hide();
}

TEST_F(ConfigDialog, AutoPrintIsShownAndSavedLikeTheOtherFlags)
{
    TfrmConfiguracoes* d = frmConfiguracoes;
    const struct {
        const char* typed;
        const char* saved;
        const char* shown;
    } cases[] = {{"Sim", "1", "Sim"}, {"Não", "0", "Não"}, {"talvez", "0", "Não"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        d->fillFromSettings();
        d->show();
        d->cbImprimirAutomaticamente->setEditText(QString::fromUtf8(c.typed));
        d->close();
        EXPECT_EQ(exe->settingsValue("autoimprimir"), QLatin1String(c.saved));
        EXPECT_EQ(ConfigAutoImprimir, QLatin1String(c.saved));
        EXPECT_EQ(d->cbImprimirAutomaticamente->currentText(), QString::fromUtf8(c.shown));
        ConfigAutoImprimir = QString::fromLatin1(c.saved);
        d->fillFromSettings();
        EXPECT_EQ(d->cbImprimirAutomaticamente->currentText(), QString::fromUtf8(c.shown));
    }
}

using SettingsDialogTest = AppFixture;

TEST_F(SettingsDialogTest, SettingsDialogCloseWritesAllSixKeysAndRestartsTheTimer)
{
    create();
    frmPRINCIPAL->show();
    mainWindow().Timer()->stop();
    TfrmConfiguracoes* dlg = frmConfiguracoes;
    dlg->show();
    dlg->spEDT_Fila->setText("30"); // beyond the field's own limit: repaired on close
    dlg->cbHomologacao->setCurrentText("talvez");
    dlg->edtChaveAPI->clear();
    QTest::keyClicks(dlg->edtChaveAPI, "NovaChave123");
    dlg->edtURLApi->setText("https://hub.test/v2/orders/");
    dlg->close();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->spEDT_Fila->text(), "20");
    EXPECT_EQ(dlg->cbHomologacao->currentText(), "Não");
    const QByteArray text = exe->read("velcarion-zoru.ini");
    for (const char* line : {"orderlist=20", "timerapi=35", "homolog=0", "keyapi=NovaChave123", "details=0",
                             "url=https://hub.test/v2/orders/"})
        EXPECT_TRUE(text.contains(line)) << line << "\n" << text.constData();
    EXPECT_TRUE(mainWindow().Timer()->isActive());
    EXPECT_EQ(ModoProducao, 1);
    EXPECT_EQ(ChaveProducao, "NovaChave123");
}

TEST_F(SettingsDialogTest, SettingsDialogWithAnEmptyCountStaysOpenAndPollingStaysStopped)
{
    create();
    mainWindow().Timer()->stop();
    frmConfiguracoes->show();
    frmConfiguracoes->spEDT_Intervalo->setText("");
    frmConfiguracoes->close();
    EXPECT_TRUE(frmConfiguracoes->isVisible());
    EXPECT_EQ(rec.messageBoxes.size(), 1);
    EXPECT_FALSE(mainWindow().Timer()->isActive());
    frmConfiguracoes->spEDT_Intervalo->setText("60");
    frmConfiguracoes->close();
    EXPECT_FALSE(frmConfiguracoes->isVisible());
    EXPECT_TRUE(mainWindow().Timer()->isActive());
}

TEST_F(SettingsDialogTest, SettingsButtonPausesPollingWhileTheDialogIsOpen)
{
    create();
    bool wasStopped = false;
    QTimer::singleShot(0, [&] { wasStopped = !mainWindow().Timer()->isActive(); });
    frmPRINCIPAL->spBTNConfigClick(); // the closer closes the dialog, which saves
    EXPECT_TRUE(wasStopped);
    EXPECT_GE(closer->modalsClosed, 1);
    EXPECT_TRUE(mainWindow().Timer()->isActive());
}

// Started without internet, the settings dialog still shows what the file holds: closing it
// untouched keeps the stored key, URL and mode instead of the dialog's built-in values.
TEST_F(SettingsDialogTest, AnOfflineStartKeepsTheStoredSettingsThroughTheDialog)
{
    const QByteArray file = "[zoruconfig]\norderlist=7\ntimerapi=1200\nhomolog=0\nkeyapi=segredo\ndetails=1\n"
                            "url=https://hub.farmacia/v2/orders/\n";
    exe->write("velcarion-zoru.ini", file);
    rec.connected = false;
    create();
    frmPRINCIPAL->show();
    QTRY_COMPARE(closer->attentionMessages.size(), 1); // the connection message, then "Ok"
    frmPRINCIPAL->spBTNConfigClick();                  // opened and closed untouched
    EXPECT_GE(closer->modalsClosed, 2);
    for (const char* line : {"orderlist=7", "timerapi=1200", "homolog=0", "keyapi=segredo", "details=1",
                             "url=https://hub.farmacia/v2/orders/"})
        EXPECT_TRUE(exe->read("velcarion-zoru.ini").contains(line)) << line;
    EXPECT_EQ(ModoProducao, 1);
    EXPECT_EQ(ChaveProducao, "segredo");
    EXPECT_EQ(UrlProducao, "https://hub.farmacia/v2/orders/");
}

// The dialog shows the file's values within the settings' ranges (an interval of 901 to 1800
// too), and a number typed beyond a field's limits goes to the nearest limit on leaving it.
TEST_F(SettingsDialogTest, SettingsDialogShowsTheFilesNumbersAndCorrectsToTheNearestLimit)
{
    exe->write("velcarion-zoru.ini", "[zoruconfig]\norderlist=7\ntimerapi=1200\n");
    create();
    closer.reset();
    TfrmConfiguracoes* dlg = frmConfiguracoes;
    dlg->fillFromSettings();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    EXPECT_EQ(dlg->spEDT_Fila->text(), "7");
    EXPECT_EQ(dlg->spEDT_Intervalo->text(), "1200");
    dlg->close();
    EXPECT_TRUE(exe->read("velcarion-zoru.ini").contains("timerapi=1200"));
    EXPECT_EQ(ConfigTimerApi, "1200");

    const struct {
        SpinEdit* field;
        const char* typed;
        const char* shown;
    } cases[] = {
        {dlg->spEDT_Fila, "50", "20"},
        {dlg->spEDT_Fila, "0", "1"},
        {dlg->spEDT_Intervalo, "2000", "900"},
        {dlg->spEDT_Intervalo, "10", "35"},
    };
    dlg->show();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        c.field->setFocus();
        c.field->selectAll();
        QTest::keyClicks(c.field, c.typed);
        EXPECT_EQ(c.field->text(), c.typed);
        dlg->edtURLApi->setFocus(); // leaving the field
        QTRY_COMPARE(c.field->text(), QString::fromLatin1(c.shown));
    }
    dlg->close();
}

// The count fields take their ranges, the notes beside them and their first values from the
// settings' table, so the dialog cannot offer what the table would not keep.
TEST_F(ConfigDialog, CountFieldsTakeTheirRangesFromTheSettingsTable)
{
    TfrmConfiguracoes* d = frmConfiguracoes;
    const struct {
        const char* key;
        SpinEdit* field;
        const char* note;
    } cases[] = {
        {"orderlist", d->spEDT_Fila, "(minímo: 1 máximo: 20)"},
        {"timerapi", d->spEDT_Intervalo, "(minímo: 35 máximo: 900 segundos)"},
    };
    QStringList notes;
    for (const QLabel* l : d->findChildren<QLabel*>())
        notes << l->text();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const settings::Setting& s = settings::setting(c.key);
        EXPECT_EQ(c.field->minimum(), s.dialog.low);
        EXPECT_EQ(c.field->maximum(), s.dialog.high);
        EXPECT_TRUE(notes.contains(QString::fromUtf8(c.note))) << notes.join(" | ").toStdString();
    }
}
