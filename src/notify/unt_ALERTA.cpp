#include "notify/unt_ALERTA.h"

#include "common/busy.h"
#include "common/platform.h"
#include "widgets/controls.h"
#include "widgets/message_fit.h"
#include "widgets/palette.h"
#include "widgets/pictures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>

Tfrm_Alerta* frm_Alerta = nullptr;

namespace {
constexpr int kBlue = palette::kSkyBlue;
using palette::kArial;
using palette::kGreen;
using palette::kPurple;
} // namespace

Tfrm_Alerta::Tfrm_Alerta(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frm_Alerta"));
    setWindowTitle(QStringLiteral("frm_Alerta"));
    setFixedSize(320, 118);
    setFont(designFont(QStringLiteral("Segoe UI"), 12));
    setBackgroundColor(this, Qt::white);
    setCursor(Qt::PointingHandCursor);

    shape_Titulo = new Shape(Shape::Kind::RoundRect, this);
    shape_Titulo->setGeometry(7, 3, 310, 32);
    shape_Titulo->setBrushColor(Qt::white);

    // The labels span the full width and stack from the top; the last one lies below the
    // visible area, as designed.
    img_Logo_ZORU = new ClickLabel(this);
    img_Logo_ZORU->setGeometry(10, 5, 310, 28);
    img_Logo_ZORU->setPixmap(hubLogoPicture(QSize(120, 28)));
    int top = 33;
    auto centred = [&](const QString& text, int height, const QFont& font, const QColor& color) {
        auto* l = new ClickLabel(text, this);
        l->setGeometry(0, top, 320, height);
        top += height;
        l->setFont(font);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        setTextColor(l, color);
        connect(l, &ClickLabel::clicked, this, &Tfrm_Alerta::FormClick);
        return l;
    };
    lb_Espaco = centred(QString(), 24, designFont(kArial, 21, true), Qt::black);
    lb_NovosPedidosFila = centred(QStringLiteral("Novos Pedidos na fila: 0"), 24,
                                  designFont(kArial, 21, true), winColor(kBlue));
    lb_desc1_POPUP = centred(QString(), 16, designFont(kArial, 13, false, true), Qt::black);
    lb_Desc3_POPUP = centred(QStringLiteral("(clique aqui para visualizar)"), 17,
                             designFont(kArial, 15, true, true), winColor(5131854));
    lb_Desc2_POPUP = centred(QString(), 16, designFont(kArial, 13, false, true), Qt::black);

    lb_Titulo_TORVASYSTEM = new ClickLabel(QStringLiteral("TORVA SYSTEM"), this);
    lb_Titulo_TORVASYSTEM->setGeometry(139, 7, 173, 24);
    lb_Titulo_TORVASYSTEM->setFont(designFont(kArial, 21, true, true));
    setTextColor(lb_Titulo_TORVASYSTEM, winColor(7237230));
    connect(lb_Titulo_TORVASYSTEM, &ClickLabel::clicked, this, &Tfrm_Alerta::FormClick);
    // A single click on the logo does nothing; a double click does.
    connect(img_Logo_ZORU, &ClickLabel::doubleClicked, this, &Tfrm_Alerta::FormClick);
    shape_Titulo->lower();
}

void Tfrm_Alerta::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void Tfrm_Alerta::FormShow()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(alertaPosition(screen->geometry(), size()));
    PlaySoundFile(m_showSound);
}

void Tfrm_Alerta::showWithSound(const QString& sound)
{
    m_showSound = sound;
    show();
    raise();
    m_showSound = QStringLiteral("zoru2.wav");
    // Already shown, its show handler did not run: the sound starts here (and starts again at once
    // when it did).
    if (isVisible())
        PlaySoundFile(sound);
}

void Tfrm_Alerta::showQueueCount(int count)
{
    lb_NovosPedidosFila->setText(QStringLiteral("Novos Pedidos na fila:%1").arg(count));
}

void Tfrm_Alerta::showNoInternet()
{
    lb_NovosPedidosFila->setText(QStringLiteral("Sem conexão com a internet!!!"));
}

void Tfrm_Alerta::showNotice(const QString& text, const QColor& color)
{
    // The popup keeps its size: a long notice gets a smaller font, never a cut.
    const QFont design = designFont(kArial, 21, true);
    const FittedMessage fitted = fitMessage(text, design, QSize(lb_Espaco->width() - 6, 1000), 10);
    QFont f = design;
    f.setPixelSize(fitted.pixelSize);
    lb_Espaco->setFont(f);
    lb_Espaco->setText(text);
    setTextColor(lb_Espaco, color);
}

QString Tfrm_Alerta::notice() const
{
    return lb_Espaco->text();
}

void Tfrm_Alerta::showWaitingTooLong(const QString& text)
{
    lb_desc1_POPUP->setText(text);
    QFont f = designFont(kArial, 13, true, true);
    lb_desc1_POPUP->setFont(f);
    setTextColor(lb_desc1_POPUP, Qt::red);
}

void Tfrm_Alerta::PlaySoundFile(const QString& FileName)
{
    platform().playSound(FileName);
}

void Tfrm_Alerta::mouseReleaseEvent(QMouseEvent* e)
{
    // A click a label does not take passes on to the window: only one on the background itself
    // counts here (the labels report their own, the logo only its double click).
    const QPoint at = e->position().toPoint();
    if (e->button() == Qt::LeftButton && rect().contains(at) && !childAt(at))
        FormClick();
}

void Tfrm_Alerta::FormClick()
{
    // Showing the main window starts its show handler: never inside another operation's wait.
    if (BusyGuard::deferIfBusy(this, QStringLiteral("popup"), &Tfrm_Alerta::FormClick))
        return;
    // Hidden first: changing the flag of a visible window shows it again, with its sound.
    hide();
    setStayOnTop(this, false);
    emit mainWindowWanted();
}

void Tfrm_Alerta::LabelBlinkStep()
{
    const bool blue = textColor(lb_NovosPedidosFila) == winColor(kBlue);
    setTextColor(lb_NovosPedidosFila, winColor(blue ? kPurple : kBlue));
}

void Tfrm_Alerta::BackgroundBlinkStep()
{
    const bool white = backgroundColor(this) == QColor(Qt::white);
    setBackgroundColor(this, white ? winColor(kGreen) : QColor(Qt::white));
}

QPoint alertaPosition(const QRect& screen, const QSize& popup)
{
    return {screen.x() + screen.width() - popup.width() - 3, screen.y() + screen.height() - 165};
}
