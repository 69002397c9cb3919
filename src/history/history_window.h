#pragma once

#include "history/history.h"
#include "pharmacy/pharmacy_ledger.h"

#include <QDate>
#include <QWidget>
#include <vector>

class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;
class QTableWidget;
class QTabWidget;
class QTimer;

namespace pos {
class HistoryModel;
}

// "Histórico de envios": the hand-offs of one day (today when it opens) with the orders still
// waiting in this workstation's journal, and, in a second tab, the pharmacy's counters and when
// each last got a list. It only reads: the suite's database, the journal without touching its
// files.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit HistoryWindow(QWidget* parent = nullptr);
    ~HistoryWindow() override;

    // Shows the window and reads the day through the gate: at once when no operation waits,
    // otherwise right after the running one. A hidden window opens on today; a shown one is
    // brought to the front and read again.
    void open();
    // Reads the day shown again, through the gate.
    void refresh();

    // What the table lists, the message above it (empty when the database was read) and the
    // line of counts under it.
    const std::vector<pos::HistoryRow>& rows() const;
    QString message() const;
    QString summary() const;
    QDateEdit* dayEdit() const { return m_day; }
    QTableView* table() const { return m_table; }
    // The "Estações" tab: the pharmacy's counters seen in the last seven days.
    QTableWidget* stationsTable() const { return m_stations; }
    QTabWidget* tabs() const { return m_tabs; }

    // The buttons that settle the selected waiting order by hand.
    QPushButton* sendAgainButton() const { return m_sendAgain; }
    QPushButton* dropButton() const { return m_drop; }

    // Column indexes of the table.
    enum Column {
        TimeColumn,
        OrderColumn,
        HubCodeColumn,
        CustomerColumn,
        TotalColumn,
        StateColumn,
        ReasonColumn,
        StationColumn // the counter that sent the order, or printed it by itself
    };

signals:
    // The operator settles a waiting order by hand: sent again to the hub (written on its 204), or
    // dropped with nothing written (the order stays on the hub's list, if it is there).
    void settleWanted(const QString& orderId, bool sendAgain);

private:
    // The two tabs and the window's actions, built once by the constructor.
    QWidget* buildSendsTab();
    // The day's table in the sends tab, its header in `headerFont`.
    void buildSendsTable(QWidget* sends, const QFont& headerFont);
    QWidget* buildStationsTab();
    void connectActions();
    void openNow();
    // Sized and centred within the available area of the main window's screen.
    void placeOnScreen();
    // The waiting order of the selected row, empty when the row is no waiting order.
    QString selectedWaiting() const;
    void selectionChanged();
    // Reads the day and fills the table; holds the gate for its whole wait.
    void load();
    void display(const QDate& day, std::vector<pos::HistoryRow> rows, int handOffs, const QString& problem);

    void showStations(const QList<pos::StationSeen>& seen, const QString& problem);

    QTabWidget* m_tabs;
    QTableWidget* m_stations;
    QLabel* m_stationsMessage;
    QDateEdit* m_day;
    QPushButton* m_refresh;
    QPushButton* m_sendAgain;
    QPushButton* m_drop;
    QLabel* m_message;
    QLabel* m_summary;
    QTableView* m_table;
    pos::HistoryModel* m_model;
    QTimer* m_dayChanged; // a typed date changes at every digit: read once it settles
    QDate m_shown;        // the day whose rows the table holds
    int m_reading = 0;    // the number of the latest read, so an older one never overwrites it
};
