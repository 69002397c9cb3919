/*
 * Lists a day's hand-offs, the orders waiting in the journal and the counters' last signs of life
 * in a two-tab window. Requests enter through open() or refresh(), pass the BusyGuard gate and end
 * in load(), which reads the journal first and the database second. Its results go to
 * showStations() and display(), and display() hands the merged rows to HistoryModel and writes the
 * counts. m_reading and m_shown keep a late read, or another day's rows, from standing under the
 * wrong date. The tabs must be built before connectActions(), which uses their widgets. Settling a
 * waiting order is only asked for, through settleWanted.
 */
#include "history/history_window.h"
#include "common/clock.h"

#include "common/busy.h"
#include "common/errors.h"
#include "common/text.h"
#include "data/fb_library.h"
#include "data/unt_DM.h"
#include "pos/journal.h"
#include "widgets/controls.h"
#include "widgets/palette.h"

#include <QAbstractTableModel>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace pos {

// The rows as the table shows them.
class HistoryModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    const std::vector<HistoryRow>& rows() const { return m_rows; }
    // Replaces the whole list inside a model reset, so the view drops its indexes into the old
    // rows. The reset also clears the current row, and modelReset then brings the window's buttons
    // up to date.
    void setRows(std::vector<HistoryRow> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override
    {
        // The table is flat: a valid parent is a cell, and cells have no children.
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    // The 8 goes with the titles below and with HistoryWindow::Column; a new column needs all
    // three changed, and a case in data().
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 8; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // In the order of HistoryWindow::Column, as the section number is the index into this
        // array.
        static const char* const titles[] = {"Hora",  "Nº Pedido", "Código Zoru", "Cliente",
                                             "Total", "Situação",  "Motivo",      "Estação"};
        // The bounds check keeps the index inside the titles. The vertical header and the other
        // roles get the base class's answer.
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 8)
            return QAbstractTableModel::headerData(section, orientation, role);
        return QString::fromUtf8(titles[section]);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the row is checked here; a column outside the enum falls through the inner switch
        // and shows nothing.
        if (!index.isValid() || index.row() >= int(m_rows.size()))
            return {};
        const HistoryRow& r = m_rows[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
            case HistoryWindow::TimeColumn:
                return r.time;
            case HistoryWindow::OrderColumn:
                return r.orderId;
            case HistoryWindow::HubCodeColumn:
                return r.hubCode;
            case HistoryWindow::CustomerColumn:
                return r.customer;
            case HistoryWindow::TotalColumn:
                return r.total;
            case HistoryWindow::StateColumn:
                return historyStateText(r.state);
            case HistoryWindow::ReasonColumn:
                return r.reason;
            case HistoryWindow::StationColumn:
                return r.station;
            }
            return {};
        case Qt::ToolTipRole:
            // The column may be cut at kWidestColumn, so the tooltip carries the full reason. An
            // empty reason gives no tooltip at all.
            return index.column() == HistoryWindow::ReasonColumn && !r.reason.isEmpty() ? QVariant(r.reason)
                                                                                        : QVariant();
        case Qt::TextAlignmentRole:
            return index.column() == HistoryWindow::TotalColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                                : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        // Only the two cancelled states colour the text; a waiting order is marked by its
        // background instead, and the others keep the table's own colours.
        case Qt::ForegroundRole:
            if (r.state == HistoryRow::State::Cancelled)
                return winColor(palette::kAlarmRed);
            if (r.state == HistoryRow::State::CancelledOnHub)
                return winColor(palette::kRed);
            return {};
        case Qt::BackgroundRole:
            if (r.state == HistoryRow::State::Waiting)
                return winColor(palette::kWaitingBack);
            return {};
        }
        return {};
    }

private:
    std::vector<HistoryRow> m_rows;
};

} // namespace pos

namespace {

// A customer's name or a reason may be long: past this the column cuts it (the reason's whole
// text is in its tooltip) rather than push the others off the window.
constexpr int kWidestColumn = 320;
// The room the design gives the table: as much as a counter's screen holds up to this.
constexpr QSize kDesignSize(1060, 540);

// Every column as wide as its widest text (title included), none wider than kWidestColumn.
void fitColumns(QTableView& table)
{
    // Each column is first fitted to its contents and then narrowed if need be: one that needs 500
    // pixels ends at 320. The total column is exempt, so an amount that needs 500 keeps them.
    QHeaderView* header = table.horizontalHeader();
    for (int c = 0; c < header->count(); ++c) {
        table.resizeColumnToContents(c);
        if (c != HistoryWindow::TotalColumn && header->sectionSize(c) > kWidestColumn)
            header->resizeSection(c, kWidestColumn);
    }
}

// Added by display() below the problem's own text. The literal holds accented letters, hence the
// fromUtf8 where it is used.
const char* const kOnlyWaiting = "OS ENVIOS DO DIA NÃO PUDERAM SER LIDOS; ABAIXO, SÓ OS PEDIDOS AGUARDANDO "
                                 "GRAVAÇÃO NESTA ESTAÇÃO.";

} // namespace

HistoryWindow::HistoryWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("historyWindow"));
    setWindowTitle(QStringLiteral("Histórico de envios"));
    // Set before the tabs are built: they copy font() to make their bold headers, and would
    // otherwise start from the default font.
    setFont(designFont(palette::kArial, 13));
    setTextColor(this, winColor(palette::kGrey));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("historyTabs"));
    m_tabs->addTab(buildSendsTab(), QStringLiteral("Envios"));
    m_tabs->addTab(buildStationsTab(), QStringLiteral("Estações"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(m_tabs);
    connectActions();
}

QWidget* HistoryWindow::buildSendsTab()
{
    auto* sends = new QWidget(this);
    auto* dayLabel = new QLabel(QStringLiteral("Envios do dia:"), sends);
    m_day = new QDateEdit(zclock::today(), sends);
    m_day->setObjectName(QStringLiteral("historyDay"));
    m_day->setCalendarPopup(true);
    m_day->setDisplayFormat(shortDateFormat());
    dayLabel->setBuddy(m_day);
    m_refresh = new QPushButton(QStringLiteral("Atualizar (F5)"), sends);
    auto* top = new QHBoxLayout;
    top->addWidget(dayLabel);
    top->addWidget(m_day);
    top->addWidget(m_refresh);
    top->addStretch(1);

    m_message = new QLabel(sends);
    m_message->setObjectName(QStringLiteral("historyMessage"));
    // The text may carry an error from the database; as plain text, nothing in it is taken for
    // markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    QFont strong = font();
    strong.setBold(true);
    m_message->setFont(strong);
    setTextColor(m_message, winColor(palette::kRed));
    // Hidden means that there is no problem to tell: message() goes by this and not by the text.
    m_message->hide();

    buildSendsTable(sends, strong);

    m_summary = new QLabel(sends);
    m_summary->setObjectName(QStringLiteral("historySummary"));
    m_summary->setTextFormat(Qt::PlainText);

    auto* col = new QVBoxLayout(sends);
    col->addLayout(top);
    col->addWidget(m_message);
    col->addWidget(m_table, 1);
    col->addWidget(m_summary);
    // A waiting order the operator settles by hand, its reason in the row.
    m_sendAgain = new QPushButton(QStringLiteral("Enviar novamente"), sends);
    m_sendAgain->setObjectName(QStringLiteral("historySendAgain"));
    m_drop = new QPushButton(QStringLiteral("Descartar (fica na lista da Zoru)"), sends);
    m_drop->setObjectName(QStringLiteral("historyDrop"));
    auto* settle = new QHBoxLayout;
    settle->addWidget(m_sendAgain);
    settle->addWidget(m_drop);
    settle->addStretch(1);
    col->addLayout(settle);
    return sends;
}

void HistoryWindow::buildSendsTable(QWidget* sends, const QFont& headerFont)
{
    m_model = new pos::HistoryModel(this);
    m_table = new QTableView(sends);
    m_table->setObjectName(QStringLiteral("historyTable"));
    // The model has to be set before the header and the selection are worked on: it gives the
    // header its sections, and it creates the selection model that connectActions() connects to.
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->setWordWrap(false);
    QHeaderView* header = m_table->horizontalHeader();
    // The mode for all the columns comes first, since it would overwrite the exception made for
    // the total below. Fixed only stops the operator's dragging; fitColumns() can still set the
    // width.
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Amounts are never cut: the total column is as wide as its widest text, and stays so.
    header->setSectionResizeMode(TotalColumn, QHeaderView::Fixed);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    setTextColor(header, winColor(palette::kDeepBlue));
    header->setFont(headerFont);
}

QWidget* HistoryWindow::buildStationsTab()
{
    auto* counters = new QWidget(this);
    m_stationsMessage = new QLabel(counters);
    m_stationsMessage->setTextFormat(Qt::PlainText);
    m_stationsMessage->setWordWrap(true);
    m_stations = new QTableWidget(0, 3, counters);
    m_stations->setObjectName(QStringLiteral("stationsTable"));
    m_stations->setHorizontalHeaderLabels(
        {QStringLiteral("Estação"), QStringLiteral("Última atualização"), QStringLiteral("Situação")});
    m_stations->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_stations->verticalHeader()->hide();
    QFont strong = font();
    strong.setBold(true);
    m_stations->horizontalHeader()->setFont(strong);
    setTextColor(m_stations->horizontalHeader(), winColor(palette::kDeepBlue));
    auto* stationsCol = new QVBoxLayout(counters);
    stationsCol->addWidget(m_stationsMessage);
    stationsCol->addWidget(m_stations, 1);
    return counters;
}

void HistoryWindow::connectActions()
{
    // Each change of date starts the 300 ms again. With changes at 0, 200 and 350 ms, the one read
    // is asked for at 650 ms.
    m_dayChanged = new QTimer(this);
    m_dayChanged->setSingleShot(true);
    m_dayChanged->setInterval(300);
    connect(m_dayChanged, &QTimer::timeout, this, &HistoryWindow::refresh);
    connect(m_day, &QDateEdit::dateChanged, m_dayChanged, qOverload<>(&QTimer::start));
    connect(m_refresh, &QPushButton::clicked, this, &HistoryWindow::refresh);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, this, &HistoryWindow::refresh);
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Closing only hides the window, as it is not set to delete itself on close; open() can show
    // the same object again.
    connect(esc, &QShortcut::activated, this, &QWidget::close);
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &HistoryWindow::selectionChanged);
    // A reset clears the current row without the selection model's signals, so currentRowChanged
    // alone would leave the buttons enabled with no row behind them. The view was connected to the
    // model earlier, in setModel(), so it has let go of the old row by the time this runs.
    connect(m_model, &QAbstractItemModel::modelReset, this, &HistoryWindow::selectionChanged);
    // The row is looked up again at the click, and the order goes out by its id rather than its
    // row number, which the next read may change. The flag is true to send again and false to
    // drop.
    connect(m_sendAgain, &QPushButton::clicked, this, [this] {
        const QString orderId = selectedWaiting();
        if (!orderId.isEmpty())
            emit settleWanted(orderId, true);
    });
    connect(m_drop, &QPushButton::clicked, this, [this] {
        const QString orderId = selectedWaiting();
        if (!orderId.isEmpty())
            emit settleWanted(orderId, false);
    });
    // Nothing is selected yet, so both buttons start disabled.
    selectionChanged();
}

HistoryWindow::~HistoryWindow() = default;

void HistoryWindow::placeOnScreen()
{
    // On the screen the main window is on (the primary one before it is shown), wholly inside
    // the part the taskbar leaves, a 1024 x 768 screen included.
    QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen* screen = main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The title bar and borders are the window system's: leave them room.
    const QMargins frame = isVisible() ? QMargins(frameGeometry().left() - geometry().left(),
                                                  geometry().top() - frameGeometry().top(),
                                                  frameGeometry().right() - geometry().right(),
                                                  frameGeometry().bottom() - geometry().bottom())
                                       : QMargins(8, 31, 8, 8);
    const QRect room = area.marginsRemoved(frame);
    // A 1024 x 768 screen with a 40-pixel taskbar leaves 1024 x 728. Without the assumed margins
    // of 8, 31, 8 and 8 that is 1008 x 689, so the window becomes 1008 x 540: the width gives way
    // and the design's height stays.
    resize(kDesignSize.boundedTo(room.size()));
    // Uses size() and not the size asked for, because the layout's minimum may have kept the
    // window larger.
    QRect placed(QPoint(0, 0), size());
    placed.moveCenter(room.center());
    move(placed.topLeft());
}

QString HistoryWindow::selectedWaiting() const
{
    const int row = m_table->currentIndex().row();
    const auto& all = m_model->rows();
    // Without a current row the index is -1. Rows in any other state answer empty too, which is
    // how the buttons stay limited to waiting orders.
    if (row < 0 || size_t(row) >= all.size() || all[size_t(row)].state != pos::HistoryRow::State::Waiting)
        return {};
    return all[size_t(row)].orderId;
}

void HistoryWindow::selectionChanged()
{
    const bool waiting = !selectedWaiting().isEmpty();
    m_sendAgain->setEnabled(waiting);
    m_drop->setEnabled(waiting);
}

const std::vector<pos::HistoryRow>& HistoryWindow::rows() const
{
    return m_model->rows();
}

QString HistoryWindow::message() const
{
    // isHidden() tells whether the label itself was hidden, so the message can still be read while
    // the window is closed; isVisible() would be false then.
    return m_message->isHidden() ? QString() : m_message->text();
}

QString HistoryWindow::summary() const
{
    return m_summary->text();
}

void HistoryWindow::open()
{
    // The gate may run this later, when the window is already gone; the guarded pointer is null by
    // then and the call does nothing.
    QPointer<HistoryWindow> self(this);
    BusyGuard::runOrDefer(QStringLiteral("history-open"), [self] {
        if (self)
            self->openNow();
    });
}

void HistoryWindow::refresh()
{
    // A date change still counting down is covered by this read, since load() takes the date as it
    // stands when it runs. Left running, the timer would ask for a second read of the same day.
    m_dayChanged->stop();
    QPointer<HistoryWindow> self(this);
    BusyGuard::runOrDefer(QStringLiteral("history-read"), [self] {
        if (self)
            self->load();
    });
}

void HistoryWindow::openNow()
{
    // A window already on screen keeps its place and the day chosen; only one that was hidden is
    // placed and set to today.
    if (!isVisible()) {
        placeOnScreen();
        // Opening shows today; the day chosen last time is not read again on the way.
        const QSignalBlocker block(m_day);
        m_day->setDate(zclock::today());
    }
    show();
    raise();
    activateWindow();
    // Called directly rather than through refresh(), because open() has already passed the gate.
    load();
}

void HistoryWindow::load()
{
    // Everything the read needs is taken before its first wait.
    BusyGuard busy;
    // The window may be destroyed during the waits below. Until the check after them, the work is
    // done on local values and not on members.
    QPointer<HistoryWindow> self(this);
    const QDate day = m_day->date();
    // Each read takes the next number. If read 5 begins while read 4 waits, read 4 finds m_reading
    // at 5 and leaves without showing anything.
    const int reading = ++m_reading;
    const QLocale locale;
    if (day != m_shown) {
        // The other day's rows never stand under this day's date.
        m_model->setRows({});
        // No day is held until display() names one, so a read that is abandoned does not leave the
        // old day marked as shown. Reading the same day again skips this block and keeps its rows
        // in view meanwhile.
        m_shown = QDate();
    }
    m_summary->setText(QStringLiteral("Lendo os envios de %1…").arg(dateText(day, locale)));

    // Taken apart from the database, so the waiting orders are listed even when the connection
    // fails.
    std::vector<pos::HistoryRow> waiting = pos::waitingRows(pos::Journal().peek(), day, locale);
    pos::DayHistory read;
    QString problem;
    QList<pos::StationSeen> seen;
    QString stationsProblem;
    Tdm_Velcarion_Zoru* dm = dm_Velcarion_Zoru;
    if (!dm || !dm->openConnection()) {
        // A problem with the client library is the more exact answer, so it is asked for first;
        // the general connection message stands in when there is none. Both tabs get the same
        // text, as neither read takes place.
        problem = fbClientProblem();
        if (problem.isEmpty())
            problem = QString::fromUtf8(dm::kMensagemFalhaConexao);
        stationsProblem = problem;
    } else {
        try {
            read = pos::readDay(*dm->ConexaoBanco, day, locale);
        } catch (const ZoruError& e) {
            problem = QStringLiteral("NÃO FOI POSSÍVEL LER OS ENVIOS NO BANCO DE DADOS DO PDV:\r") + e.text();
        }
        // A try of its own: a failure in the day's read does not by itself cost the operator the
        // list of counters, nor the other way round.
        try {
            if (dm->ConexaoBanco->connected())
                seen = pos::PharmacyLedger(*dm->ConexaoBanco).stationsSeen(7);
        } catch (const ZoruError& e) {
            // No counter has made the table yet, or the database went: the tab says so.
            stationsProblem = QStringLiteral("NÃO FOI POSSÍVEL LER AS ESTAÇÕES:\r") + e.text();
        }
    }
    // Gone with the program's end, or a later read (another day asked for meanwhile) has the last word.
    if (!self || reading != m_reading)
        return;
    showStations(seen, stationsProblem);
    // Cancelled rows are included in this count. When the day could not be read, -1 is passed
    // instead, because 0 would claim a day without hand-offs.
    const int count = int(read.handOffs.size());
    display(day, pos::mergeHistory(std::move(waiting), read.handOffs, read.printed),
            problem.isEmpty() ? count : -1, problem);
}

void HistoryWindow::showStations(const QList<pos::StationSeen>& seen, const QString& problem)
{
    // Silence on the server's clock, as the rows were stamped.
    const QDateTime now = seen.isEmpty() ? zclock::now() : seen.first().serverNow;
    // Fits the table to this read: surplus rows go with their items, and after a failed read the
    // empty list leaves no old counters behind. The table owns the items set below and deletes
    // those they replace.
    m_stations->setRowCount(int(seen.size()));
    for (int i = 0; i < seen.size(); ++i) {
        const pos::StationSeen& s = seen[i];
        // The text and the colour are judged at the same moment for every counter, so they cannot
        // disagree because time passed between rows.
        const QString state = pos::stationStateText(s, now);
        m_stations->setItem(i, 0, new QTableWidgetItem(s.station));
        m_stations->setItem(i, 1,
                            new QTableWidgetItem(dateText(s.lastList.date()) + QLatin1Char(' ') +
                                                 timeText(s.lastList.time())));
        auto* stateItem = new QTableWidgetItem(state);
        if (s.silentAt(now) || s.nameShared)
            stateItem->setForeground(QColor(200, 0, 0));
        m_stations->setItem(i, 2, stateItem);
    }
    m_stations->resizeColumnsToContents();
    // The 7 days repeat the number load() gives to stationsSeen(); change the two together.
    m_stationsMessage->setText(problem.isEmpty() ? QStringLiteral("Estações vistas nos últimos 7 dias.")
                                                 : displayLines(problem));
}

void HistoryWindow::display(const QDate& day, std::vector<pos::HistoryRow> rows, int handOffs,
                            const QString& problem)
{
    const QLocale locale;
    // Counted before the rows are moved into the model. Each comparison adds 0 or 1, and an order
    // cancelled on the hub is not in `cancelled`, which stands for the point of sale alone.
    int cancelled = 0, waiting = 0, printed = 0;
    for (const pos::HistoryRow& r : rows) {
        cancelled += r.state == pos::HistoryRow::State::Cancelled;
        waiting += r.state == pos::HistoryRow::State::Waiting;
        printed += r.state == pos::HistoryRow::State::Printed;
    }
    m_model->setRows(std::move(rows));
    // Set even when the database failed: the rows held, if only waiting ones, now belong to this
    // day.
    m_shown = day;
    // Has to follow setRows(), since the widths are measured from the new texts.
    fitColumns(*m_table);

    if (problem.isEmpty()) {
        m_message->clear();
        m_message->hide();
    } else {
        m_message->setText(displayLines(problem + QLatin1Char('\r') + QString::fromUtf8(kOnlyWaiting)));
        m_message->show();
    }

    // Five hand-offs with one cancelled, no printouts and two waiting orders give "5 envio(s) em
    // …, 1 cancelado(s) no PDV." followed by "2 pedido(s) aguardando gravação no PDV nesta
    // estação."
    QStringList parts;
    if (handOffs >= 0)
        parts << QStringLiteral("%1 envio(s) em %2, %3 cancelado(s) no PDV.")
                     .arg(handOffs)
                     .arg(dateText(day, locale))
                     .arg(cancelled);
    if (printed > 0)
        parts << QStringLiteral("%1 pedido(s) impresso(s) automaticamente.").arg(printed);
    // Stated even at zero and after a failed read, because this number comes from the journal and
    // not from the database.
    parts << QStringLiteral("%1 pedido(s) aguardando gravação no PDV nesta estação.").arg(waiting);
    m_summary->setText(parts.join(QLatin1Char(' ')));
}
