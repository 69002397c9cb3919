#pragma once

#include <QFont>
#include <QSize>
#include <QString>

// How a message is set inside the attention dialog so that every word of it can be read: at the
// dialog's own size when it fits, smaller when a line is too wide or there are too many lines, and,
// at the smallest size still easy to read, broken into more lines (a word longer than a line, such
// as a URL, broken between characters) rather than cut by the frame.
struct FittedMessage {
    QString text; // lines separated by "\n"
    int pixelSize = 0;
};

// `lines`: the message's lines separated by "\n". `box`: the room the text may take.
FittedMessage fitMessage(const QString& lines, const QFont& font, const QSize& box, int floorPixelSize);
