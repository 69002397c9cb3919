#pragma once

#include <QString>
#include <QStringList>
#include <span>

// The hub's status codes and everything the program derives from them: the text the counter staff
// read for each (in the list, in the filter drop-down, in the hand-off), the colour of its shape,
// the stage under which the drop-down offers it and the list filter it sets. A status added here
// shows in every one of those places at once.
// Codes are compared exactly, letter case included; "REAY_TO_PICKUP" is spelt as the hub sends it.

// The groups of the stage radio group, in its order.
enum class Stage { Started, InProcess, Finished };

struct StatusRow {
    const char* code; // as the hub sends it
    const char* text; // UTF-8; the list's text and the drop-down entry that filters on the code
    int color;        // Windows colour value (red in the low byte)
    Stage stage;
    int stagePosition; // place among the entries of its stage, counted from 0
};

// The fifteen statuses, in the vocabulary's order.
std::span<const StatusRow> statusTable();
// The row of a code; null for a code outside the vocabulary.
const StatusRow* findStatus(const QString& code);

// The status text of a code; empty for a code outside the vocabulary.
QString statusText(const QString& code);
// The text a row shows for a code: the vocabulary's, or the code itself for a code it does not
// know.
QString shownStatus(const QString& code);
// The fill colour (Windows colour value) of a code's shape; kUnknownStatusColor for an unknown code.
int statusColor(const QString& code);
// The fifteen codes, in the vocabulary's order.
QStringList statusCodes();

// The list filter that keeps the rows of one code.
QString statusFilterText(const QString& code);

// The codes by which the hub says an order was cancelled, or its cancellation asked for: the list
// keeps only an order's cancelled entries, and a counter that handed off or printed an order must
// hear of either. Both are rows of the vocabulary.
inline constexpr const char* kCanceledCode = "CANCELED";
inline constexpr const char* kCancellationRequestCode = "CANCELLATION_REQUEST";

// The drop-down entries that are no single status: every row, and the orders waiting to be handled.
inline constexpr const char* kAllEntry = "Todos";
inline constexpr const char* kPendingEntry = "Pendentes";
// The codes of "Pendentes", in the order its filter names them.
QStringList pendingCodes();

// A neutral grey for a code the program does not know, so such a row never shows another row's look.
inline constexpr int kUnknownStatusColor = 8421504;
