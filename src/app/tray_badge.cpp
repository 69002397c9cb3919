/*
 * Draws the tray icon with a badge in its corner and words the tray's tooltips. Both icon
 * functions end in trayIconWithBadgeText(), which has badged() paint each size.
 * withActiveStations() appends to a finished tooltip, so it comes last. Nothing is kept between
 * calls.
 */
#include "app/tray_badge.h"

#include "orders/waiting_age.h"
#include "widgets/pictures.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

namespace {

const QColor kBadgeColor(0xD3, 0x1F, 0x1F);

QPixmap badged(int size, const QString& text)
{
    QPixmap pm = trayIconPixmap(size);
    if (text.isEmpty())
        return pm;
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // At tray sizes below 24 pixels smoothed digits blur into the badge: they are drawn crisp,
    // as large as the badge allows.
    const bool small = size < 24;
    p.setRenderHint(QPainter::TextAntialiasing, !small);
    // Size 64 gives a badge 36 high with digits of 27 pixels.
    const int height = small ? 11 : size * 9 / 16;
    QFont font;
    font.setBold(true);
    font.setPixelSize(small ? 10 : height * 3 / 4);
    const QFontMetrics fm(font);
    // At least as wide as high, so one digit gets a round badge, and never wider than the icon.
    const int width = qMin(size, qMax(height, fm.horizontalAdvance(text) + (small ? 2 : height / 3)));
    const QRectF badge(size - width, size - height, width, height);
    // A white rim parts it from the icon.
    p.setPen(QPen(Qt::white, qMax(1.0, size / 24.0)));
    p.setBrush(kBadgeColor);
    // The half-pixel inset keeps a one-pixel rim inside the pixmap.
    p.drawRoundedRect(badge.adjusted(0.5, 0.5, -0.5, -0.5), height / 2.0, height / 2.0);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, text);
    return pm;
}

} // namespace

QString trayBadgeText(int waiting)
{
    // An empty text makes badged() return the bare icon.
    if (waiting <= 0)
        return QString();
    // 9 shows as "9", 10 as "9+".
    return waiting > 9 ? QStringLiteral("9+") : QString::number(waiting);
}

QIcon trayIconWithBadge(int waiting)
{
    return trayIconWithBadgeText(trayBadgeText(waiting));
}

QIcon trayIconWithSilenceAlarm()
{
    return trayIconWithBadgeText(QStringLiteral("!"));
}

QIcon trayIconWithBadgeText(const QString& text)
{
    QIcon icon;
    // Painted per size instead of scaled, so 16, 20 and 22 get the crisp digits.
    for (const int size : {16, 20, 22, 24, 32, 40, 48, 64})
        icon.addPixmap(badged(size, text));
    return icon;
}

QString trayWaitingToolTip(int waiting, std::optional<int> oldestMinutes)
{
    if (waiting <= 0)
        return QStringLiteral("Velcarion Zoru - Nenhum pedido aguardando");
    const QString count = QStringLiteral("Velcarion Zoru - %1 pedido(s) aguardando").arg(waiting);
    // Without a known age the count stands alone.
    if (!oldestMinutes)
        return count;
    return count + QStringLiteral(" - o mais antigo há ") + orders::waitText(*oldestMinutes).toLower();
}

QString trayHubDownToolTip(const QTime& since, const QString& cause)
{
    const QString down = QStringLiteral("Velcarion Zoru - Servidor Zoru offline desde %1")
                             .arg(since.toString(QStringLiteral("HH:mm")));
    return cause.isEmpty() ? down : down + QStringLiteral(" - ") + cause;
}

QString withActiveStations(const QString& toolTip, int active)
{
    // A negative number leaves the tooltip unchanged; zero is still written out.
    if (active < 0)
        return toolTip;
    return toolTip + (active == 1 ? QStringLiteral(" (1 estação ativa)")
                                  : QStringLiteral(" (%1 estações ativas)").arg(active));
}

QString trayNoListToolTip(const QTime& since)
{
    return QStringLiteral("Velcarion Zoru - Lista da Zoru com erro desde %1")
        .arg(since.toString(QStringLiteral("HH:mm")));
}
