#pragma once

#include <QDate>
#include <QString>

// The diagnostic log a support technician reads when something went wrong yesterday: one file a
// day beside the settings file (<settings name>-AAAA-MM-DD.log), for the workstation's user alone
// like the program's other files, kept kKeptDays days and at most kMaxBytesPerDay a day. One line
// per event: the local time, the station, a short subject and what happened.
//
// Lines are written by a thread of their own: an event never waits on the disk. Never log the
// hub's key, a password or a body: only what a technician needs to follow the events.
namespace diaglog {

inline constexpr qint64 kMaxBytesPerDay = 8 * 1024 * 1024;
inline constexpr int kKeptDays = 30;

// Starts the log beside the settings file and writes the start line. Until then, and after
// close(), events are dropped (tests of other parts log nothing).
void open(const QString& settingsFile, const QString& station);
// The counter's name on the lines that follow.
void setStation(const QString& station);
// Logs one event. `subject` is one word ("hub", "envio", "impressao"...); `text` may hold line
// breaks, which become " | " so an event stays on one line.
void write(const QString& subject, const QString& text);
// Writes the end line and what is still queued, then stops the writer; waits at most `waitMs`
// (a disk that hangs must not keep the program from ending).
void close(int waitMs = 2000);

// The day's file for a settings file.
QString fileFor(const QString& settingsFile, const QDate& day);

// Tests: waits until every event logged so far is on the disk; false past `waitMs`.
bool flushForTests(int waitMs = 5000);
// Tests: a smaller daily bound.
void setMaxBytesPerDayForTests(qint64 bytes);

} // namespace diaglog
