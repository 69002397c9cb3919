/*
 * Paints the logos, the warning triangle, the button face and the tray icon with QPainter at the
 * size the caller asks for. Painting starts from a transparent pixmap made by one shared helper,
 * so whatever lies behind shows around the shapes. No state is kept between calls, but a
 * QGuiApplication must exist first, as QPixmap requires.
 */
#include "widgets/pictures.h"

#include "widgets/controls.h"
#include "widgets/palette.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QPixmap blank(const QSize& size)
{
    // A new QPixmap holds undefined pixels, so without the fill stray content would show around
    // the drawing.
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    return pm;
}

} // namespace

QPixmap logoPicture(const QSize& size)
{
    QPixmap pm = blank(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const int h = size.height();
    // A blue cross, the pharmacy sign, and the product name.
    const QColor blue = winColor(12147712);
    const int c = h / 2, arm = h / 5;
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    // Both bars centre on x = 6 + c: at h = 40 the upright spans 22 to 30 and the crossbar 9 to
    // 43, leaving 7 pixels before the text at 50.
    p.drawRoundedRect(QRect(6 + c - arm / 2, 3, arm, h - 6), 2, 2);
    p.drawRoundedRect(QRect(6 + 3, c - arm / 2, h - 6, arm), 2, 2);
    p.setPen(winColor(4802889));
    p.setFont(designFont(palette::kArial, h * 2 / 3, true, false));
    p.drawText(QRect(h + 10, 0, size.width() - h - 10, h), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Velcarion"));
    return pm;
}

QPixmap hubLogoPicture(const QSize& size)
{
    QPixmap pm = blank(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(winColor(7003136).darker(130));
    p.setFont(designFont(palette::kArial, size.height() * 3 / 4, true, true));
    p.drawText(pm.rect().adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("zoru"));
    return pm;
}

QPixmap warningPicture(const QSize& size)
{
    QPixmap pm = blank(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The 5-pixel outline reaches 2.5 pixels outside its path; the inset of 6 keeps it from being
    // clipped.
    const QRectF r = QRectF(pm.rect()).adjusted(6, 6, -6, -6);
    QPainterPath tri;
    tri.moveTo(r.center().x(), r.top());
    tri.lineTo(r.right(), r.bottom());
    tri.lineTo(r.left(), r.bottom());
    tri.closeSubpath();
    p.setPen(QPen(winColor(3354604), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 204, 0));
    p.drawPath(tri);
    p.setPen(Qt::black);
    p.setFont(designFont(palette::kArial, static_cast<int>(r.height() * 0.6), true));
    // Lowering the top by a quarter moves the centred mark down an eighth of the height, into the
    // triangle's wider part.
    p.drawText(r.adjusted(0, r.height() * 0.25, 0, 0), Qt::AlignCenter, QStringLiteral("!"));
    return pm;
}

QPixmap okButtonPicture(const QSize& size)
{
    QPixmap pm = blank(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(winColor(7003136));
    p.drawRoundedRect(pm.rect().adjusted(1, 1, -1, -1), 10, 10);
    return pm;
}

// The divisor is floating point because at size 16 the scale must be 0.5, where integer division
// would give 0.
QPixmap trayIconPixmap(int size)
{
    QPixmap pm = blank(QSize(size, size));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 32 x 32 grid, scaled to the size asked for.
    p.scale(size / 32.0, size / 32.0);
    p.setPen(Qt::NoPen);
    p.setBrush(winColor(12147712));
    p.drawEllipse(QRect(1, 1, 30, 30));
    p.setBrush(Qt::white);
    p.drawRect(13, 6, 6, 20);
    p.drawRect(6, 13, 20, 6);
    return pm;
}

QIcon trayIconPicture()
{
    return QIcon(trayIconPixmap(32));
}
