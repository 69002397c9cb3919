#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <vector>

class FbConnection;

// The history of hand-offs: the order rows one day put into PEDIDOSWEB, and the orders this
// workstation's journal still holds, as rows of texts ready to show.
namespace pos {

struct JournalEntry;

struct HistoryRow {
    enum class State {
        Sent,           // in PEDIDOSWEB
        Cancelled,      // in PEDIDOSWEB, not counted as sent (countsAsSent): cancelled by the point of sale
                        // (CANCELADO 'Y') or left without a mark (NULL); a new hand-off goes through
        CancelledOnHub, // in PEDIDOSWEB, then cancelled on the hub (told to the operator)
        Waiting,        // in this workstation's journal, not written yet
        Printed         // printed by itself in the pharmacy (auto-print), by the counter named
    };
    State state = State::Sent;
    QString time;     // of the hand-off; a waiting order of another day carries its date in front
    QString orderId;  // ORDER_ID
    QString hubCode;  // ID: the hub's order code
    QString customer; // CLIENTE (NOME when empty)
    QString total;    // money text of VALORTOTAL (empty when NULL)
    QString reason;   // Waiting: why its last resolution failed (empty before the first)
    QString station;  // the counter that sent it (Printed: that printed it); empty when not known
};

// "Enviado", "Cancelado no PDV", "Cancelado na Zoru depois do envio", "Aguardando gravação no PDV",
// "Impresso automaticamente".
QString historyStateText(HistoryRow::State state);

// The hand-offs made on `day` (by their moment CIRADO_EM), newest first, then by CODIGO, each with
// the counter that sent it where the program's table of hand-offs names one. One
// read-only transaction; the day's bounds are bound values. Every wait is bounded as the
// hand-off's are (fbCallBoundMs). Throws DbError.
std::vector<HistoryRow> readHandOffs(FbConnection& connection, const QDate& day,
                                     const QLocale& locale = QLocale());

// The orders printed by themselves in the pharmacy on `day` (by the printing counter's moment),
// newest first, each with the counter that printed it; empty where no counter has made the table
// of printouts yet. One read-only transaction. Throws DbError.
std::vector<HistoryRow> readAutoPrints(FbConnection& connection, const QDate& day,
                                       const QLocale& locale = QLocale());

// Both of the day's reads, asking the database once which of the program's tables it has.
struct DayHistory {
    std::vector<HistoryRow> handOffs;
    std::vector<HistoryRow> printed;
};
DayHistory readDay(FbConnection& connection, const QDate& day, const QLocale& locale = QLocale());

// The journal's entries as waiting rows, newest hand-off first. They wait whatever day is shown,
// so those begun on another day than `day` show their date too.
std::vector<HistoryRow> waitingRows(const std::vector<JournalEntry>& entries, const QDate& day,
                                    const QLocale& locale = QLocale());

// What the window lists: the waiting orders first (they still need the point of sale), then the
// day's hand-offs, then the day's printouts.
std::vector<HistoryRow> mergeHistory(std::vector<HistoryRow> waiting, const std::vector<HistoryRow>& handOffs,
                                     const std::vector<HistoryRow>& printed = {});

} // namespace pos
