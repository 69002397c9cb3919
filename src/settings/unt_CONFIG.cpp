#include "settings/unt_CONFIG.h"

#include "common/busy.h"
#include "common/errors.h"
#include "common/paths.h"
#include "common/platform.h"
#include "settings/settings.h"
#include "widgets/controls.h"
#include "widgets/dialog_wait.h"
#include "widgets/palette.h"
#include "widgets/pictures.h"
#include "widgets/unt_ATENCAO.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

TfrmConfiguracoes* frmConfiguracoes = nullptr;

namespace {

using palette::kArial;

QLabel* label(QWidget* parent, const QString& text, int x, int y, const QFont& font)
{
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    l->move(x, y);
    l->adjustSize();
    return l;
}

QComboBox* yesNo(QWidget* parent, int x, int y, int selected)
{
    auto* cb = new QComboBox(parent);
    cb->setEditable(true); // text may be typed, as in the original design
    cb->addItems({QStringLiteral("Não"), QStringLiteral("Sim")});
    cb->setCurrentIndex(selected);
    cb->setGeometry(x, y, 86, 28);
    return cb;
}

// The selected index as the toolkit reports it: -1 when the typed text matches no item.
int selectedIndex(const QComboBox* cb)
{
    return cb->findText(cb->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
}

} // namespace

TfrmConfiguracoes::TfrmConfiguracoes(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmConfiguracoes"));
    setWindowTitle(QStringLiteral(" Velcarion | Zoru e-Commerce"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(384, 411);
    setModal(true);
    setBackgroundColor(this, Qt::white);
    const QFont base = designFont(kArial, 16);
    setFont(base);

    img_LOGO = new QLabel(this);
    img_LOGO->setGeometry(-3, 4, 127, 35);
    img_LOGO->setPixmap(logoPicture(QSize(127, 35)));
    lb_SubLOGO =
        label(this, QStringLiteral("Integração e-Commerce"), 4, 32, designFont(kArial, 13, false, true));
    setTextColor(lb_SubLOGO, winColor(4802889));
    Label1 = label(this, QStringLiteral("Configurações"), 172, 8, designFont(kArial, 29, true, true));

    // The fields' ranges, their notes and their initial values come from the settings' table.
    const settings::Setting& fila = settings::setting("orderlist");
    label(this, QStringLiteral("Número máximo de pedidos na lista:"), 19, 50, base);
    label(this, QStringLiteral("(minímo: %1 máximo: %2)").arg(fila.dialog.low).arg(fila.dialog.high), 56, 66,
          base);
    spEDT_Fila = new SpinEdit(fila.dialog.low, fila.dialog.high, QByteArray(fila.defaultValue).toInt(), this);
    spEDT_Fila->setGeometry(312, 51, 64, 28);

    const settings::Setting& intervalo = settings::setting("timerapi");
    label(this, QStringLiteral("Intervalo de comunicação a API Zoru:"), 10, 93, base);
    label(this,
          QStringLiteral("(minímo: %1 máximo: %2 segundos)")
              .arg(intervalo.dialog.low)
              .arg(intervalo.dialog.high),
          15, 114, base);
    spEDT_Intervalo = new SpinEdit(intervalo.dialog.low, intervalo.dialog.high,
                                   QByteArray(intervalo.defaultValue).toInt(), this);
    spEDT_Intervalo->setGeometry(312, 95, 64, 28);

    label(this, QStringLiteral("Ativar homologação (testes):"), 74, 153, base);
    cbHomologacao = yesNo(this, 290, 150, 1);
    label(this, QStringLiteral("Exibir detalhes do pedido:"), 91, 205, base);
    label(this, QStringLiteral("(deixa a comunicação com a ZORU"), 8, 222,
          designFont(kArial, 17, false, true));
    label(this, QStringLiteral("cosideravelmente mais lenta)"), 50, 239, designFont(kArial, 17, false, true));
    cbExibeDetalhesPedidos = yesNo(this, 290, 207, 0);
    // Ours, in the one free band of the fixed layout (below the details note, above the key): a
    // smaller label and a shorter box than the rows above.
    lb_ImprimirAutomaticamente = label(this, QStringLiteral("Imprimir pedidos novos automaticamente:"), 8,
                                       262, designFont(kArial, 13));
    cbImprimirAutomaticamente = yesNo(this, 290, 257, 0);
    cbImprimirAutomaticamente->resize(86, 23);

    label(this, QStringLiteral("Chave privada de acesso a API Zoru:"), 8, 282, base);
    edtChaveAPI = new QLineEdit(this);
    edtChaveAPI->setGeometry(8, 302, 367, 28);
    // The access key is a secret: masked, with an eye to reveal it while it is checked.
    edtChaveAPI->setEchoMode(QLineEdit::Password);
    QAction* reveal = edtChaveAPI->addAction(QIcon::fromTheme(QStringLiteral("view-reveal-symbolic")),
                                             QLineEdit::TrailingPosition);
    reveal->setText(QStringLiteral("Mostrar chave"));
    reveal->setToolTip(QStringLiteral("Mostrar ou ocultar a chave"));
    reveal->setCheckable(true);
    connect(reveal, &QAction::toggled, this,
            [this](bool on) { edtChaveAPI->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    label(this, QStringLiteral("URL Api Zoru Hub:"), 8, 344, base);
    edtURLApi = new QLineEdit(QString::fromLatin1(settings::kUrlHomologacao), this);
    edtURLApi->setGeometry(8, 368, 367, 28);

    setTabOrder(spEDT_Fila, spEDT_Intervalo);
    setTabOrder(spEDT_Intervalo, cbHomologacao);
    setTabOrder(cbHomologacao, cbExibeDetalhesPedidos);
    setTabOrder(cbExibeDetalhesPedidos, cbImprimirAutomaticamente);
    setTabOrder(cbImprimirAutomaticamente, edtChaveAPI);
    setTabOrder(edtChaveAPI, edtURLApi);
}

void TfrmConfiguracoes::fillFromSettings()
{
    // The raw texts, so a value above the field's own maximum (901-1800) is kept in the text.
    spEDT_Fila->setText(ConfigOrderList);
    spEDT_Intervalo->setText(ConfigTimerApi);
    cbHomologacao->setCurrentIndex(ConfigHomolog == QLatin1String("1") ? 1 : 0);
    cbExibeDetalhesPedidos->setCurrentIndex(ConfigDetails == QLatin1String("1") ? 1 : 0);
    cbImprimirAutomaticamente->setCurrentIndex(ConfigAutoImprimir == QLatin1String("1") ? 1 : 0);
    edtChaveAPI->setText(ConfigKeyApi);
    edtURLApi->setText(ConfigUrl);
}

void TfrmConfiguracoes::FormClose()
{
    settings::DialogValues v{.fila = spEDT_Fila->text(),
                             .intervalo = spEDT_Intervalo->text(),
                             .homologIndex = selectedIndex(cbHomologacao),
                             .chave = edtChaveAPI->text(),
                             .detailsIndex = selectedIndex(cbExibeDetalhesPedidos),
                             .url = edtURLApi->text(),
                             .autoPrintIndex = selectedIndex(cbImprimirAutomaticamente)};
    const bool saved = settings::saveFromDialog(v);
    spEDT_Fila->setText(v.fila);
    spEDT_Intervalo->setText(v.intervalo);
    cbHomologacao->setCurrentIndex(v.homologIndex);
    cbExibeDetalhesPedidos->setCurrentIndex(v.detailsIndex);
    cbImprimirAutomaticamente->setCurrentIndex(v.autoPrintIndex);
    emit applied();
    if (!saved) {
        const QString path = settingsFilePath();
        QTimer::singleShot(0, [path] {
            showAttention(
                QStringLiteral("NÃO FOI POSSÍVEL GRAVAR O ARQUIVO\r DE CONFIGURAÇÕES:\r%1!!!").arg(path));
        });
    }
}

void TfrmConfiguracoes::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        dialogwait::shown(*this);
}

void TfrmConfiguracoes::closeEvent(QCloseEvent* e)
{
    // Saving applies the settings live: never inside another operation's wait, so the close
    // waits for it to end.
    QPointer<TfrmConfiguracoes> self(this);
    if (BusyGuard::deferIfBusy(QStringLiteral("settings-close"), [self] {
            if (self && self->isVisible())
                self->close();
        })) {
        e->ignore();
        return;
    }
    try {
        FormClose();
        e->accept(); // hiding ends a modal run
    } catch (const ZoruError& err) {
        // The close is abandoned: the dialog stays open and the operator is told why.
        e->ignore();
        platform().messageBox(err.text());
    }
}

void TfrmConfiguracoes::reject()
{
    // Escape closes like the title bar's button: through the close handler, which saves.
    close();
}
