#pragma once

#include <QString>
#include <QStringList>

// The hub's status codes, the text the counter staff read for each and the colour of its shape.
// Codes are compared exactly, letter case included; "REAY_TO_PICKUP" is spelt as the hub sends it.

// The status text of a code; empty for a code outside the vocabulary.
QString statusText(const QString& code);
// The fill colour (Windows colour value) of a code's shape; kUnknownStatusColor for an unknown code.
int statusColor(const QString& code);
// The fifteen codes, in the vocabulary's order.
QStringList statusCodes();

// A neutral grey for a code the program does not know, so such a row never shows another row's look.
inline constexpr int kUnknownStatusColor = 8421504;
