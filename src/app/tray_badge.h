#pragma once

#include <QIcon>
#include <QString>
#include <QTime>
#include <optional>

// What the tray icon tells at a glance: how many orders wait, drawn as a badge on the icon and
// said in its tooltip.

// The badge's text: none at zero, the number up to nine, "9+" past it.
QString trayBadgeText(int waiting);

// The program's tray icon with the badge in its lower right corner, drawn at each size a tray
// may ask for (16 x 16 up to high-DPI sizes) so the number stays sharp.
QIcon trayIconWithBadge(int waiting);
QIcon trayIconWithBadgeText(const QString& text);
// The red "!" badge of a station that has had no list from the hub for too long.
QIcon trayIconWithSilenceAlarm();

// The tooltip after a refresh that listed the feed, and after one that did not (since the first
// failure of the present run of failures): the hub did not answer, or answered without a list
// the program can read.
// With the age of the oldest order when it is known: "... 3 pedido(s) aguardando - o mais antigo
// há 14 min".
QString trayWaitingToolTip(int waiting, std::optional<int> oldestMinutes = std::nullopt);
// With what failed when it is known: "... offline desde 09:12 - CERTIFICADO DO SERVIDOR ZORU NÃO CONFIÁVEL".
QString trayHubDownToolTip(const QTime& since, const QString& cause = QString());
QString trayNoListToolTip(const QTime& since);

// The tooltip with the pharmacy's counters that are watching, once a round has counted them
// (`active` -1: not known, the tooltip as it is).
QString withActiveStations(const QString& toolTip, int active);
