#pragma once

#include "orders/feed.h"
#include "orders/refresh_report.h"
#include "orders/silence_alarm.h"
#include "orders/waiting_age.h"
#include "ui/item_row_template.h"
#include "ui/resize_layout.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QSystemTrayIcon>
#include <QTime>
#include <memory>

namespace pos {
class CounterLane;
class JournalLane;
struct ResolutionReport;
struct FeedCancellation;
struct HandOffResult;
struct LateCancellation;
struct LateDecision;
struct PosOrder;
struct RoundOutcome;
} // namespace pos

class ClickLabel;
class ControlList;
class QComboBox;
class QDeadlineTimer;
class QFrame;
class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QTimer;
class RadioGroup;
class Shape;
class TfrmATENCAO;
namespace orderdetail {
struct PanelCaptions;
}

// Where each handler of the main window lives (only these files touch its controls):
//   app/unt_PRINCIPAL.cpp          construction, tray and its menu, FormCreate, FormShow, minimize
//                                  and restore, close, isInternetOk, showHistory, refreshOpenHistory,
//                                  showFromPopup, resumePolling
//   app/frm_principal_layout.cpp   the top band, details panel and footer built
//   app/frm_tray_status.cpp        the tray's count and tooltip after each refresh
//   app/frm_watch.cpp              the watch over the hub: the oldest order's wait, the silence
//                                  alarm
//   app/frm_auto_print.cpp         printing new pending orders by itself, the second copy's note
//   app/frm_cancelamentos.cpp      cancellations on the hub after a hand-off or printout
//   app/frm_order_watch.cpp        showWhoElseHasOrder (who else has the loaded order)
//   orders/frm_lista_pedidos.cpp   ListaPedidos (the refresh from the hub's feed), the order reads
//                                  that fill in the details columns after it
//   orders/frm_filtros.cpp         rg_FILTROClick, cb_FiltroChange
//   orders/frm_timer.cpp           TimerTimer, the new-order popup, a failed tick
//   ui/frm_order_list.cpp          the order list's rows painted, selectedOrder
//   ui/frm_detalhes.cpp            cl_PedidosClick, cl_PedidosKeyUp (the order load), the details
//                                  panel's captions and item rows
//   ui/frm_resize.cpp              FormResize
//   pos/frm_faturar.cpp            SpBTN_FaturarClick (the hand-off), the refresh after it
//   pos/frm_pendentes.cpp          resolvePendingHandOffs, settleKeptByHand (orders kept in the
//                                  journal)
//   pos/frm_imprimir.cpp           SpBTN_ImprimirClick
//   settings/frm_config_button.cpp spBTNConfigClick
// The popup and the settings dialog signal (mainWindowWanted, applied); application.cpp connects
// them to showFromPopup and resumePolling. The refresh and the tick announce what they ended with
// (listRefreshed, refreshFailed, pollRefreshed); application.cpp connects those too, in one place,
// to what acts on them (the tray, auto-print, the journal's resolution, late cancellations).

// The main window: the order list, the details panel, the filters and the two footer buttons,
// with the polling timer, the tray icon and its menu. Its event handlers live in the folders of
// their concern (orders/, ui/, pos/, settings/) or beside it in app/; this class only holds them
// together.
namespace pos {
class FeedView;
}

class TfrmPRINCIPAL : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmPRINCIPAL(QWidget* parent = nullptr);
    ~TfrmPRINCIPAL() override;

    // True when a connection to the configured web address can be made now.
    bool isInternetOk();
    // Rebuilds the order list from the hub's feed; raises when the feed cannot be read into it.
    // With details on it ends once the rows are written: their orders' reads go on after it.
    void ListaPedidos();
    // Settles the orders kept in this workstation's journal by what the feed just read says of
    // them (a feed not read tells nothing), on a lane of its own; once back, tells the operator of
    // those left when `always`, or when what is left has changed since the last time.
    void resolvePendingHandOffs(bool always, const pos::FeedView& feed);
    void resolvePendingHandOffs(bool always);
    // The feed the last refresh read, when it read one.
    pos::FeedView feedJustRead() const;
    // The operator settles a waiting order by hand from the history: sent again, or dropped.
    void settleKeptByHand(const QString& orderId, bool sendAgain);
    // At exit, before the windows go: ends the work started by itself (the pharmacy's lane, the
    // journal's).
    void stopBackgroundWork();
    // The suite's database has stopped or started answering: the status line says so.
    void showDatabaseHealth();

public slots:
    void FormCreate();
    void FormShow();
    void ApplicationMinimize();
    void TrayIconClick();
    void PopupMenuPopup();
    void ExibirClick();
    void SairClick();
    void FormResize();
    void TimerTimer();
    void spBTNConfigClick();
    void rg_FILTROClick();
    void cb_FiltroChange();
    void cl_PedidosClick();
    void cl_PedidosKeyUp(int key);
    void SpBTN_FaturarClick();
    void SpBTN_ImprimirClick();
    // Opens "Histórico de envios" (tray menu, F2).
    void showHistory();
    // The history window, when open, reads its day again (a waiting order settled meanwhile).
    void refreshOpenHistory();
    // The popup was clicked: the window comes back from the tray.
    void showFromPopup();
    // The settings dialog has applied its values: the polling it stopped goes on.
    void resumePolling();

    // Listeners of the refresh (connected in application.cpp).
    // The count of orders the "Pendentes" filter lets through, on the tray icon and its tooltip.
    void showWaitingOnTray(const orders::RefreshReport& report);
    // After a refresh that got no list: the badge stays, the tooltip says what and since when.
    void showHubDownOnTray(const orders::RefreshReport& report);
    // After a refresh that got a list: the silence is over, told once if it had raised the alarm.
    void watchListGot();
    // This counter's round with the pharmacy's counters after a refresh that got a list: its
    // heartbeat, and each pending order printed once in the pharmacy ("autoimprimir"); run once no
    // operation waits.
    void printNewOrders();
    // After a refresh that got a list: each cancellation on its page of an order already sent to
    // the point of sale or printed in the pharmacy is told once, whichever counter sees it first.
    void tellLateCancellations(const orders::RefreshReport& report);

signals:
    // Every refresh of the list (the tick's, a filter's, the one after a hand-off) ends with one of
    // these two, at its end, inside its operation; listeners connected directly run in the order
    // connected, each to its end, before the refresh returns. A listener that waits or tells the
    // operator does so after the operation (common/busy.h).
    void listRefreshed(const orders::RefreshReport& report);
    void refreshFailed(const orders::RefreshReport& report);
    // The polling tick's refresh has ended, with a list or without, and the new-order popup has
    // been shown; the connection labels follow.
    void pollRefreshed(const orders::RefreshReport& report);

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // The controls and the polling state belong to the handlers above; what stands in for the
    // operator (the tests, the automation socket of test builds) reaches them through the probe.
    friend class MainWindowProbe;

    // ---- Top band
    QWidget* panel_TOP;
    Shape* rec_TituloPedidos;
    QLabel* img_LOGO;
    QLabel* lb_SubLOGO;
    QLabel* lb_Titulo_NumeroPedido;
    QLabel* lb_Titulo_DataHora;
    QLabel* lb_Titulo_Status;
    QPushButton* spBTNConfig;
    QWidget* panel_TOP_RIGHT;
    Shape* circle_StatusApi;
    QLabel* lb_UltimaAtualizacao;
    QLabel* lb_PEDIDO;
    QLabel* lb_DataHora;
    QLabel* lb_Pendentes;

    // ---- Order list and details panel
    ControlList* cl_Pedidos;
    QWidget* panel_DETAILS;
    QLabel* lb_PedidoRealizadoEM;
    QLabel* lb_Nome;
    QLabel* lb_Endereco;
    QLabel* lb_CidadeUFCep;
    QFrame* line_Titulo;
    ControlList* cl_Itens;
    QFrame* line_Pedidos_Footer;
    QLabel* lb_ValorPedido;
    QLabel* lb_TaxaEntrega;
    QLabel* lb_TaxaAdicional;
    QLabel* lb_Desconto;
    QLabel* lb_Troco;
    QLabel* lb_TOTAL;

    // ---- Footer
    QWidget* panel_FOOTER;
    RadioGroup* rg_FILTRO;
    QLabel* lb_TituloCBFiltro;
    QComboBox* cb_Filtro;
    QWidget* panel_FOOTER_RIGHT;
    QWidget* panel_ImprimirPedido;
    QPushButton* SpBTN_Imprimir;
    QWidget* panel_FaturarPedido;
    QPushButton* SpBTN_Faturar;

    // ---- Non-visual
    QTimer* Timer;
    QSystemTrayIcon* TrayIcon;
    QMenu* PopupMenu;
    QAction* Exibir;
    QAction* historyAction; // "Histórico de envios", between the two
    QAction* Sair;

    // ---- State of the polling cycle
    int ContadorSegundos = 0;
    QString RetornoFeed;
    orders::RefreshReport m_lastRefresh; // what the last refresh ended with, for the tick
    void showNewOrdersAlert();
    void tickFailed();
    // The tick's connectivity test and what the labels say after it.
    void showConnectionState();
    // A refresh that got an answer but no list shows no message: the status line says it.
    void showNoListState();
    // The status line: `text`, and while the suite's database does not answer, a note that says so.
    void setStatusLine(const QString& text);
    QString m_statusLine;
    // Announces the end of a refresh (listRefreshed or refreshFailed) and keeps what it says.
    void announceRefresh(orders::RefreshReport report);

    // The minimum of 800 x 600 is the outer size: the client's minimum is that less the frame.
    void keepMinimumOuterSize();
    bool m_formShowDue = false; // shown, its show handler not run yet

    // [order list rows]
    // The order list's row template (layout for FormResize, captions of the row last prepared).
    class OrderRows* orderRows = nullptr;
    void cl_PedidosBeforeDrawItem(int AIndex, class QPainter* ACanvas, const QRect& ARect, bool selected);
    void cl_PedidosAfterDrawItems();
    // The order on the list's selected row, read from the list table without moving it; none when
    // no row is selected. The order load and the hand-off read it once and go on with the value.
    std::optional<orders::ListedOrder> selectedOrder() const;
    void setUpOrderRows();
    // The order documents the list showed, kept so a refresh reads only the orders whose feed
    // entries changed (orders/document_cache.h).
    orders::DocumentCache m_documents;
    // [the details columns' order reads: orders/frm_lista_pedidos.cpp]
    // They run after the rebuild, holding nothing; each rebuild of the table's rows counts one up,
    // so what was read for older rows never goes into a newer rebuild's.
    quint64 m_listGeneration = 0;
    bool m_listDetailsReading = false; // the present rows' reads are under way
    void readListDetails(quint64 generation, const QStringList& orderIds, bool production);
    void listDetailsRead(quint64 generation, const std::vector<orders::ParsedRead>& reads);

    // [order details]
    // The item list's row template.
    ItemRowTemplate itemRow;
    // The order id whose details and items the tables hold (empty before the first load).
    QString loadedOrderId;
    // The panel's captions as a load worked them out.
    void showDetailCaptions(const orderdetail::PanelCaptions& c);
    // Empties the details panel: no order header, the amount lines with their bare titles.
    void resetDetailsPanel();
    // Over the foot of the item list: who else has the loaded order open, or who sent it.
    class EdgeLine* m_watchLine = nullptr;
    // Records this counter's load of the order shown and tells what the other counters did with
    // it; runs once the load has ended, so the load never waits on the database.
    void showWhoElseHasOrder();
    // Makes the item list paint its rows from the item table through the row template.
    void prepareItemRows();

    // [hand-off and printout]
    // The hand-off's steps. The selected order when a hand-off may start with it; none when it may
    // not, the operator told why and the button enabled again.
    std::optional<orders::ListedOrder> orderForHandOff();
    // The journal, the database and the hub, in their order, then what became of the order told.
    void sendToPos(const QString& zoruId, const QString& orderId, const pos::PosOrder& posOrder,
                   bool production, const QDeadlineTimer& deadline);
    // Tells what became of the order; a sent one empties the panel and rebuilds the list.
    void tellHandOffOutcome(const pos::HandOffResult& r, const QString& orderId);
    // Empties the lists and the panel after a hand-off; the amount labels lose their titles too.
    void clearAfterHandOff();
    // This counter among the pharmacy's counters, on a lane of its own, made at its first use.
    pos::CounterLane& counterLane();
    std::unique_ptr<pos::CounterLane> m_counterLane;
    // The line that marks an operator's printout as a second copy when the order was printed by
    // itself before somewhere in the pharmacy; empty otherwise. Never waits on the database.
    QString secondCopyNote(const QString& orderId);
    // "Imprimir Pedido" put the order on paper: a cancellation of it is told as of one printed.
    void recordPrintedByHand(const QString& orderId);
    int m_activeStations = -1; // the counters watching, as the last round saw them (-1: unknown)
    // What the round found, told once it is back on the window's thread.
    void roundEnded(const pos::RoundOutcome& outcome);
    // The "2ª VIA" line for the loaded order, as its load's look at the pharmacy found it (empty:
    // not printed before, or not known), and the order it is about.
    QString m_secondCopyLine;
    QString m_secondCopyFor;
    // [cancellations after a hand-off or printout: app/frm_cancelamentos.cpp]
    void checkLateCancellations(const std::vector<pos::FeedCancellation>& candidates, const QString& station,
                                int intervalSecs);
    // What the check found, back on the window's thread: alerts shown, repeated or closed.
    void lateCancellationsFound(const pos::LateDecision& d);
    // Shown (or shown again, with its sound) in a window of its own, in front of any message.
    void showCancellationAlert(const pos::LateCancellation& late);
    // What a person acknowledged here, written to the table (kept until it is).
    void sendCancellationAcks(const QString& station);
    QSet<QString> m_lateCancelSettled; // acknowledged, here or at another counter: never asked again
    QHash<QString, QPointer<TfrmATENCAO>> m_cancelAlerts; // on screen, by cancellation key
    QStringList m_cancelAcks;                             // acknowledged here, not in the table yet

    // Rebuilds the list after a hand-off and tells its result (also when the rebuild fails).
    void refreshAfterHandOff(const QString& result);
    QString m_pendingShown;
    bool m_pendingAtStartDone = false;
    std::unique_ptr<pos::JournalLane> m_journalLane;
    void tellResolution(const pos::ResolutionReport& report);

    // [tray status after each refresh]
    int m_trayWaiting = 0; // the count the badge shows now
    QTime m_hubDownSince;  // the first failure of the present run of failed refreshes

    // [the watch over the hub: app/frm_watch.cpp]
    // Every tick: no list for "alertaoffline" minutes raises the alarm, again every as many minutes.
    void watchSilence();
    // Whole minutes the oldest pending order has waited, from its feed entry's moment.
    std::optional<int> oldestPendingMinutes() const;
    orders::SilenceAlarm m_silence;
    bool m_secondAlertSoundDue = false; // an order waits too long: the new-order sound once more
    orders::EntryMoments m_listMoments; // the moment of each listed entry, by feed entry id
    orders::WaitClock m_waitClock;      // what the waits are counted to

    void buildTopBand();
    void buildDetailsPanel();
    void buildFooter();
    void buildTray();
    class HistoryWindow* m_history = nullptr;
};

extern TfrmPRINCIPAL* frmPRINCIPAL;
