/*
 * Converts amounts, dates and messages to and from the text forms the program shows or stores.
 * moneyText and moneyValue mirror each other and need the same locale to agree, while clockText
 * joins dateText and timeText. Nothing is kept between calls.
 */
#include "common/text.h"

#include <QDateTime>
#include <cmath>

QString moneyText(double value, const QLocale& locale)
{
    // Round first so -0.004 does not print as "-R$ 0,00".
    const double rounded = std::round(value * 100.0) / 100.0;
    const QString number = locale.toString(std::fabs(rounded), 'f', 2);
    return (rounded < 0 ? QStringLiteral("-R$ ") : QStringLiteral("R$ ")) + number;
}

double moneyValue(const QString& text, const QLocale& locale, bool* ok)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t = t.mid(1).trimmed();
    }
    if (t.startsWith(QLatin1String("R$")))
        t = t.mid(2).trimmed();
    // The minus may stand on either side of the currency sign: "-R$ 1,00" and "R$ -1,00" both give
    // -1.
    if (t.startsWith(QLatin1Char('-'))) {
        negative = !negative;
        t = t.mid(1).trimmed();
    }
    // Group separators go before the decimal one becomes a point: "1.234,56" turns into "1234,56",
    // then "1234.56". In the other order the new point would be removed as a group separator.
    t.remove(locale.groupSeparator());
    t.replace(locale.decimalPoint(), QLatin1String("."));
    bool good = false;
    const double v = QLocale::c().toDouble(t, &good);
    if (ok)
        *ok = good;
    if (!good)
        return 0;
    return negative ? -v : v;
}

QString jsonLatin1(const QString& json)
{
    QString out;
    out.reserve(json.size());
    for (const QChar c : json) {
        if (c.unicode() <= 0xFF)
            out.append(c);
        else
            out.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
    }
    return out;
}

QString latin1Safe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() <= 0xFF) {
            out.append(c);
        } else {
            out.append(QLatin1Char('?'));
            // The low half of a pair is skipped, since its high half already gave the "?". A lone
            // surrogate gets a "?" of its own.
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
        }
    }
    return out;
}

QString displayLines(QString message)
{
    // The pairs go first; otherwise "\r\n" would turn into two line breaks.
    message.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    message.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return message;
}

QString ExtraiNumero(const QString& Texto)
{
    QString digits;
    for (const QChar c : Texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    return digits;
}

long long roundHalfEven(double value)
{
    // nearbyint follows the current rounding mode, which by default sends halves to the even side:
    // 401.5 gives 402.
    return static_cast<long long>(std::nearbyint(value));
}

QString shortDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Each part is widened only when its full form is absent, so a longer one is not doubled:
    // "d/M/yy" becomes "dd/MM/yyyy".
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    if (!format.contains(QLatin1String("dd")))
        format.replace(QLatin1Char('d'), QLatin1String("dd"));
    if (!format.contains(QLatin1String("MM")))
        format.replace(QLatin1Char('M'), QLatin1String("MM"));
    return format;
}

QString dateText(const QDate& date, const QLocale& locale)
{
    return locale.toString(date, shortDateFormat(locale));
}

QString timeText(const QTime& time, const QLocale& locale)
{
    // The long format would append the time zone; hours, minutes and seconds are what is shown.
    const QString shortFormat = locale.timeFormat(QLocale::ShortFormat);
    QChar sep = QLatin1Char(':');
    // The first character that is not a letter serves as separator: "HH.mm" gives 14.30.00. With
    // none, the colon stays.
    for (const QChar c : shortFormat)
        if (!c.isLetter()) {
            sep = c;
            break;
        }
    return time.toString(QStringLiteral("HH%1mm%1ss").arg(sep));
}

QString clockText(const QDateTime& when, const QLocale& locale)
{
    return dateText(when.date(), locale) + QLatin1Char(' ') + timeText(when.time(), locale);
}
