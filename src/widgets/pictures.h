#pragma once

#include <QIcon>
#include <QPixmap>

// The program's pictures, drawn in code so the build needs no image files.
QPixmap logoPicture(const QSize& size);
QPixmap hubLogoPicture(const QSize& size);
QPixmap warningPicture(const QSize& size);
QPixmap okButtonPicture(const QSize& size);
QIcon trayIconPicture();
// The tray icon's picture drawn at one size.
QPixmap trayIconPixmap(int size);
