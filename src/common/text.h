#pragma once

#include <QLocale>
#include <QString>

// Money text: "R$ " and the amount with the locale's group and decimal separators and two
// decimals (R$ 1.234,50 under Brazilian settings). Negative amounts read -R$ 1,00.
QString moneyText(double value, const QLocale& locale = QLocale());

// Reads a money text back into a number ("R$ 1.234,56" -> 1234.56). Returns 0 and sets *ok to
// false for a text that is not an amount.
double moneyValue(const QString& text, const QLocale& locale = QLocale(), bool* ok = nullptr);

// Replaces every character that Latin-1 cannot hold with "?" (one "?" per character, so an emoji
// made of two UTF-16 units gives one "?"). The point of sale reads its rows as Latin-1.
QString latin1Safe(const QString& text);
// A JSON text whose characters beyond Latin-1 are written as \u escapes (UTF-16 units, so surrogate
// pairs for those beyond U+FFFF): the same document, storable in a Latin-1 column. Outside string
// values a JSON text holds ASCII only, so every such character is inside a string.
QString jsonLatin1(const QString& json);

// A message's lines as a label or a message box breaks them: the program's messages separate
// their lines with "\r" (or "\r\n"), the toolkit breaks at "\n".
QString displayLines(QString message);

// The ASCII digits of a text, in order.
QString ExtraiNumero(const QString& Texto);

// Rounds to the nearest whole number, an exact half going to the even neighbour (400.5 -> 400).
long long roundHalfEven(double value);

// The locale's short date format with two-digit day and month and a four-digit year (dd/MM/yyyy).
QString shortDateFormat(const QLocale& locale = QLocale());

// The clock text: the locale's short date, a blank and the long time (05/03/2024 14:30:00).
QString dateText(const QDate& date, const QLocale& locale = QLocale());
QString timeText(const QTime& time, const QLocale& locale = QLocale());
QString clockText(const QDateTime& when, const QLocale& locale = QLocale());
