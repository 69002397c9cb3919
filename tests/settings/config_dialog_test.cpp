// The settings dialog's auto-print row: it fits the fixed layout and saves like the other flags.
#include "settings/settings.h"
#include "settings/unt_CONFIG.h"
#include "support/app_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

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
