#pragma once

#include <QString>
#include <QStringList>
#include <chrono>

// A printout on the default printer that never holds the window for long.
namespace pos {

enum class PrintEnd { Printed, LeftRunning };

// Prints through the platform away from the window's thread, which paints meanwhile (input held).
// A printer that has not come back within printBound() is left to finish the job on its own
// thread: LeftRunning. Throws PrintError as the platform's printing does when it fails in time.
PrintEnd printWithinBound(const QStringList& lines);

// 30 s; tests shorten it.
std::chrono::milliseconds printBound();
void setPrintBound(std::chrono::milliseconds bound);

// What the operator is told of a printout left running (`orderId` empty: the order shown).
QString printerSilentMessage(const QString& orderId);

} // namespace pos
