#include "widgets/unt_ATENCAO.h"

#include "common/busy.h"
#include "common/platform.h"
#include "common/text.h"
#include "widgets/controls.h"
#include "widgets/dialog_wait.h"
#include "widgets/message_fit.h"
#include "widgets/palette.h"
#include "widgets/pictures.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

TfrmATENCAO* frmATENCAO = nullptr;

namespace {
using palette::kOrange;
using palette::kRed;
using palette::kYellow;
constexpr int kTitleDesign = palette::kAttentionTitle;
constexpr int kMessagePixels = 29;
// Smallest size a message is shown at (the settings dialog's labels); below it counter staff at
// arm's length would squint.
constexpr int kMessageFloorPixels = 16;
constexpr int kFrameWidth = 15;
constexpr int kMessageMargin = 8;
constexpr QSize kDesignSize(596, 433);
constexpr int kOkTop = 359; // the OK button's picture
constexpr int kOkCaptionTop = 370;
} // namespace

TfrmATENCAO::TfrmATENCAO(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmATENCAO"));
    setWindowTitle(QStringLiteral("Atenção!!!  Velcarion - ZoruHUB"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(kDesignSize);
    setModal(true);
    setAutoFillBackground(true);
    setBackgroundColor(this, Qt::white);
    setFont(designFont(palette::kArial, 21));

    shape_Alerta = new Shape(Shape::Kind::Rectangle, this);
    shape_Alerta->setGeometry(0, 0, 597, 433);
    shape_Alerta->setFilled(false);
    shape_Alerta->setPenColor(winColor(kRed));
    shape_Alerta->setPenWidth(15);

    img_AtencaoEsquerda = new QLabel(this);
    img_AtencaoEsquerda->setGeometry(18, 17, 110, 100);
    img_AtencaoEsquerda->setPixmap(warningPicture(QSize(110, 100)));
    img_AtencaoDireita = new QLabel(this);
    img_AtencaoDireita->setGeometry(471, 17, 110, 100);
    img_AtencaoDireita->setPixmap(warningPicture(QSize(110, 100)));

    lb_AtencaoTitulo = new QLabel(QStringLiteral("Atenção!!!"), this);
    lb_AtencaoTitulo->setFont(designFont(palette::kArial, 53));
    lb_AtencaoTitulo->move(176, 35);
    setTextColor(lb_AtencaoTitulo, winColor(kTitleDesign));
    lb_AtencaoTitulo->adjustSize();

    lb_AtencaoMessagem = new QLabel(this);
    lb_AtencaoMessagem->setFont(designFont(palette::kArial, 29));
    setTextColor(lb_AtencaoMessagem, winColor(palette::kGrey));
    lb_AtencaoMessagem->setAlignment(Qt::AlignCenter);

    Image3 = new QLabel(this);
    Image3->setGeometry(230, kOkTop, 136, 54);
    Image3->setScaledContents(true);
    Image3->setPixmap(okButtonPicture(QSize(136, 54)));

    lb_AtencaoOk = new ClickLabel(QStringLiteral("Ok"), this);
    lb_AtencaoOk->setFont(designFont(palette::kArial, 27));
    setTextColor(lb_AtencaoOk, Qt::white);
    lb_AtencaoOk->setCursor(Qt::PointingHandCursor);
    lb_AtencaoOk->move(279, kOkCaptionTop);
    lb_AtencaoOk->adjustSize();
    // The whole face of the button takes the click, not only the two letters.
    m_okArea = new ClickLabel(this);
    m_okArea->setGeometry(Image3->geometry());
    m_okArea->setCursor(Qt::PointingHandCursor);
    m_okArea->raise();
    lb_AtencaoOk->raise();
    connect(lb_AtencaoOk, &ClickLabel::clicked, this, &TfrmATENCAO::lb_AtencaoOkClick);
    connect(m_okArea, &ClickLabel::clicked, this, &TfrmATENCAO::lb_AtencaoOkClick);
    showLabelsAsPlainText(this);
    setMessage(QStringLiteral("Atenção!!!"));
}

void TfrmATENCAO::setMessage(const QString& message)
{
    m_message = message;
    layOutMessage();
}

QRect TfrmATENCAO::messageRoom() const
{
    // Below the warning triangles, above the OK button and inside the frame: a line drawn higher
    // would run over the triangles' bottoms, one lower under the button.
    const int inner = kFrameWidth + kMessageMargin;
    const int top = std::max({lb_AtencaoTitulo->geometry().bottom(), img_AtencaoEsquerda->geometry().bottom(),
                              img_AtencaoDireita->geometry().bottom()}) +
                    1 + kMessageMargin;
    const int bottom = Image3->y() - kMessageMargin;
    return QRect(inner, top, width() - 2 * inner, bottom - top);
}

void TfrmATENCAO::layOutMessage()
{
    setHeight(kDesignSize.height());
    const QRect room = messageRoom();
    // A label lays its lines out a pixel or two taller than the font's own measure: kept in hand.
    const FittedMessage fitted =
        fitMessage(displayLines(m_message), designFont(palette::kArial, kMessagePixels),
                   room.size().shrunkBy(QMargins(0, 2, 0, 2)), kMessageFloorPixels);
    QFont f = lb_AtencaoMessagem->font();
    f.setPixelSize(fitted.pixelSize);
    lb_AtencaoMessagem->setFont(f);
    lb_AtencaoMessagem->setText(fitted.text);
    lb_AtencaoMessagem->adjustSize();
    // Too many lines even at the smallest size: the dialog grows downwards, as far as the screen
    // allows, rather than cut lines off or set them over the button.
    const int missing = lb_AtencaoMessagem->height() - room.height();
    if (missing > 0) {
        const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        const int titleBar = frameGeometry().height() - height();
        const int most = s ? s->availableGeometry().height() - titleBar : kDesignSize.height() + missing;
        setHeight(std::clamp(kDesignSize.height() + missing, kDesignSize.height(), most));
    }
}

void TfrmATENCAO::setHeight(int h)
{
    if (h == height())
        return;
    const int before = height();
    setFixedSize(kDesignSize.width(), h);
    shape_Alerta->setGeometry(0, 0, kDesignSize.width() + 1, h);
    const int below = h - kDesignSize.height();
    Image3->move(Image3->x(), kOkTop + below);
    lb_AtencaoOk->move(lb_AtencaoOk->x(), kOkCaptionTop + below);
    m_okArea->setGeometry(Image3->geometry());
    // On screen it stays centred where it was.
    if (isVisible())
        move(x(), y() - (h - before) / 2);
}

struct TfrmATENCAO::Queued {
    QString message;
    QString sound;
    bool done = false;
};

void TfrmATENCAO::showMessage(const QString& message, Repeat repeat, const QString& sound)
{
    if (repeat == Repeat::NotWhileOpen) {
        if (m_outstanding.contains(message))
            return;
        m_outstanding << message;
    }
    if (BusyGuard::active()) {
        QPointer<TfrmATENCAO> self(this);
        BusyGuard::whenIdle([self, message, repeat, sound] {
            if (self)
                self->showInTurn(message, repeat, sound);
        });
        return;
    }
    showInTurn(message, repeat, sound);
}

void TfrmATENCAO::showAlert(const QString& message, const QString& sound)
{
    m_sound = sound;
    if (isVisible()) {
        raise();
        activateWindow();
        platform().playSound(m_sound);
        return;
    }
    setMessage(message);
    show(); // its show handler centres the message and plays the sound
}

void TfrmATENCAO::showInTurn(const QString& message, Repeat repeat, const QString& sound)
{
    QPointer<TfrmATENCAO> self(this);
    auto closed = qScopeGuard([self, message, repeat] {
        if (self && repeat == Repeat::NotWhileOpen)
            self->m_outstanding.removeOne(message);
    });
    auto mine = std::make_shared<Queued>(Queued{message, sound});
    m_queue.push_back(mine);
    // A caller that asks while a message is on screen runs inside that message's wait, above its
    // caller on the stack; so whichever caller is on top shows the next message in line, and each
    // returns once its own has been shown and closed.
    while (!mine->done) {
        if (m_showing) {
            QEventLoop turn;
            connect(this, &QDialog::finished, &turn, &QEventLoop::quit);
            connect(this, &QObject::destroyed, &turn, &QEventLoop::quit);
            turn.exec();
            if (self && m_showing) {
                // The wait was cut short with the message still up: the program is ending.
                mine->done = true;
                std::erase(m_queue, mine);
                return;
            }
        } else {
            const std::shared_ptr<Queued> next = m_queue.front();
            m_queue.pop_front();
            showNow(*next);
        }
        if (!self)
            return;
    }
}

void TfrmATENCAO::showNow(Queued& entry)
{
    m_showing = true;
    setMessage(entry.message);
    m_sound = entry.sound;
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, [&] {
        m_showing = false;
        m_sound = QStringLiteral("alert.wav");
        entry.done = true;
        loop.quit();
    });
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    show(); // modal: its show handler centres the message and plays the sound
    loop.exec();
    if (!entry.done) {
        // The loop ended without the message being closed: the program is ending.
        m_showing = false;
        entry.done = true;
        hide();
    }
}

void TfrmATENCAO::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous()) {
        FormShow();
        dialogwait::shown(*this);
    }
}

void TfrmATENCAO::FormShow()
{
    layOutMessage(); // the outer size is known for sure only now
    // Centred on the window's outer size, then moved into the room if the centre would take it
    // over the triangles or the button (a long message, or a tall title bar).
    const QSize outer = frameGeometry().size();
    const QRect room = messageRoom();
    const QSize label = lb_AtencaoMessagem->size();
    const int left = static_cast<int>(roundHalfEven(outer.width() / 2.0 - label.width() / 2.0));
    const int top = static_cast<int>(roundHalfEven(outer.height() / 2.0 - label.height() / 2.0));
    lb_AtencaoMessagem->move(
        std::clamp(left, room.left(), std::max(room.left(), room.right() + 1 - label.width())),
        std::clamp(top, room.top(), std::max(room.top(), room.bottom() + 1 - label.height())));
    lb_AtencaoMessagem->setAlignment(Qt::AlignCenter);
    platform().playSound(m_sound);
}

void TfrmATENCAO::lb_AtencaoOkClick()
{
    close();
}

void TfrmATENCAO::BlinkStep()
{
    const bool orange = textColor(lb_AtencaoTitulo) == winColor(kOrange);
    setTextColor(lb_AtencaoTitulo, winColor(orange ? kRed : kOrange));
    shape_Alerta->setPenColor(winColor(orange ? kRed : kYellow));
}

void showAttention(const QString& message, TfrmATENCAO::Repeat repeat, const QString& sound)
{
    if (frmATENCAO)
        frmATENCAO->showMessage(message, repeat, sound);
    else
        platform().messageBox(message);
}
