#include "widgets/message_fit.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

namespace {

int widest(const QStringList& lines, const QFontMetrics& fm)
{
    int w = 0;
    for (const QString& l : lines)
        w = std::max(w, fm.horizontalAdvance(l));
    return w;
}

// As a label lays the lines out: the block's height is the font's, not only the line spacing's.
bool fits(const QStringList& lines, const QFontMetrics& fm, const QSize& box)
{
    const QRect block =
        fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignCenter, lines.join(QLatin1Char('\n')));
    return widest(lines, fm) <= box.width() && block.width() <= box.width() && block.height() <= box.height();
}

// Breaks a word that is wider than a line between characters, each piece as full as it goes.
QStringList breakWord(const QString& word, const QFontMetrics& fm, int width)
{
    QStringList pieces;
    QString piece;
    for (const QChar c : word) {
        if (!piece.isEmpty() && fm.horizontalAdvance(piece + c) > width) {
            pieces << piece;
            piece.clear();
        }
        piece += c;
    }
    if (!piece.isEmpty() || pieces.isEmpty())
        pieces << piece;
    return pieces;
}

// One line of the message as lines no wider than `width`: broken at blanks where it can be, inside
// a word only when the word alone is wider. A line's leading blanks stay (the messages indent).
QStringList wrapLine(const QString& line, const QFontMetrics& fm, int width)
{
    if (fm.horizontalAdvance(line) <= width)
        return {line};
    QStringList out;
    QString current;
    const QStringList words = line.split(QLatin1Char(' '));
    for (const QString& word : words) {
        const QString joined = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        if (fm.horizontalAdvance(joined) <= width) {
            current = joined;
            continue;
        }
        if (!current.trimmed().isEmpty())
            out << current;
        current.clear();
        if (fm.horizontalAdvance(word) <= width) {
            current = word;
            continue;
        }
        QStringList pieces = breakWord(word, fm, width);
        current = pieces.takeLast();
        out << pieces;
    }
    if (!current.isEmpty() || out.isEmpty())
        out << current;
    return out;
}

} // namespace

FittedMessage fitMessage(const QString& lines, const QFont& font, const QSize& box, int floorPixelSize)
{
    const QStringList given = lines.split(QLatin1Char('\n'));
    QFont f = font;
    const int designSize = std::max(font.pixelSize(), floorPixelSize);
    // The message's own lines, as large as they fit.
    for (int px = designSize; px >= floorPixelSize; --px) {
        f.setPixelSize(px);
        if (fits(given, QFontMetrics(f), box))
            return {lines, px};
    }
    // Too wide or too long even at the floor: more lines, then, and as large as they still fit.
    for (int px = designSize; px >= floorPixelSize; --px) {
        f.setPixelSize(px);
        const QFontMetrics fm(f);
        QStringList wrapped;
        for (const QString& l : given)
            wrapped << wrapLine(l, fm, box.width());
        if (fits(wrapped, fm, box) || px == floorPixelSize)
            return {wrapped.join(QLatin1Char('\n')), px};
    }
    return {lines, floorPixelSize};
}
