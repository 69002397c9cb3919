/*
 * Rewrites SQL in one pass from left to right, putting "?" for a named parameter and adding its
 * name to a list at the same index. Stretches where a colon is plain text are copied whole by
 * skipQuotedOrComment(), which also moves the scan past them.
 */
#include "data/fb_params.h"

namespace {

bool nameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool namePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Copies a quoted text or a comment starting at i into out; returns the index after it.
int skipQuotedOrComment(const QString& s, int i, QString& out)
{
    const QChar c = s[i];
    const int n = s.size();
    int end = i + 1;
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        // A doubled quote inside stays part of the text.
        while (end < n) {
            // In 'a''b' the pair is stepped over and the last quote ends the text. An unclosed
            // text runs to the end of the SQL.
            if (s[end] == c) {
                if (end + 1 < n && s[end + 1] == c) {
                    end += 2;
                    continue;
                }
                ++end;
                break;
            }
            ++end;
        }
    } else if (c == QLatin1Char('-')) {
        while (end < n && s[end] != QLatin1Char('\n'))
            ++end;
    } else { // block comment
        const int close = s.indexOf(QLatin1String("*/"), i + 2);
        end = close < 0 ? n : close + 2;
    }
    out += QStringView(s).mid(i, end - i);
    return end;
}

} // namespace

FbPositionalSql fbPositionalSql(const QString& sql)
{
    FbPositionalSql r;
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') ||
            (c == QLatin1Char('-') && next == QLatin1Char('-')) ||
            (c == QLatin1Char('/') && next == QLatin1Char('*'))) {
            i = skipQuotedOrComment(sql, i, r.sql);
            continue;
        }
        // A colon with no name after it, as in [1:3], is copied unchanged.
        if (c == QLatin1Char(':') && nameStart(next)) {
            int end = i + 1;
            while (end < n && namePart(sql[end]))
                ++end;
            // "A = :x OR B = :X" gives "A = ? OR B = ?" with positions X, X.
            r.positions << sql.mid(i + 1, end - i - 1).toUpper();
            r.sql += QLatin1Char('?');
            i = end;
            continue;
        }
        r.sql += c;
        ++i;
    }
    return r;
}
