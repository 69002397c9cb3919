#include "app/unt_PRINCIPAL.h"
#include "common/busy.h"
#include "common/clock.h"
#include "orders/stage_entries.h"
#include "pharmacy/counter_lane.h"
#include "pos/journal_lane.h"

#include "common/paths.h"
#include "common/platform.h"
#include "common/text.h"
#include "history/history_window.h"
#include "hub/RootUnit.h"
#include "hub/ZoruUNT.h"
#include "notify/unt_ALERTA.h"
#include "settings/settings.h"
#include "settings/unt_CONFIG.h"
#include "widgets/controls.h"
#include "widgets/pictures.h"
#include "widgets/unt_ATENCAO.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

TfrmPRINCIPAL* frmPRINCIPAL = nullptr;

TfrmPRINCIPAL::TfrmPRINCIPAL(QWidget* parent) : QMainWindow(parent), m_silence(zclock::now())
{
    setObjectName(QStringLiteral("frmPRINCIPAL"));
    setWindowTitle(QStringLiteral("Velcarion - e-Commerce | Integração Zoru"));
    setWindowIcon(trayIconPicture());
    setFont(designFont(QStringLiteral("Segoe UI"), 12));
    // The minimum is of the outer size; until the frame is known, that of the design's.
    setMinimumSize(784, 561);
    resize(784, 561);

    auto* central = new QWidget(this);
    auto* col = new QVBoxLayout(central);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    buildTopBand();
    col->addWidget(panel_TOP);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    cl_Pedidos = new ControlList(central);
    cl_Pedidos->setObjectName(QStringLiteral("cl_Pedidos"));
    cl_Pedidos->setFont(designFont(QStringLiteral("Verdana"), 12));
    cl_Pedidos->setItemHeight(42);
    cl_Pedidos->setSelectedOpacity(120);
    cl_Pedidos->setEnabled(false); // the first tick's tail enables it
    // White whatever the platform's theme: the rows' grey labels are drawn for it.
    QPalette listPalette = cl_Pedidos->palette();
    listPalette.setColor(QPalette::Base, Qt::white);
    cl_Pedidos->setPalette(listPalette);
    setUpOrderRows();
    middle->addWidget(cl_Pedidos, 1);
    buildDetailsPanel();
    middle->addWidget(panel_DETAILS);
    col->addLayout(middle, 1);
    buildFooter();
    col->addWidget(panel_FOOTER);
    setCentralWidget(central);

    Timer = new QTimer(this);
    Timer->setInterval(1000);
    buildTray();

    connect(Timer, &QTimer::timeout, this, &TfrmPRINCIPAL::TimerTimer);
    connect(spBTNConfig, &QPushButton::clicked, this, &TfrmPRINCIPAL::spBTNConfigClick);
    connect(rg_FILTRO, &RadioGroup::clicked, this, &TfrmPRINCIPAL::rg_FILTROClick);
    // Only the operator's choice raises the change event, not a selection made by code.
    connect(cb_Filtro, &QComboBox::activated, this, &TfrmPRINCIPAL::cb_FiltroChange);
    connect(cl_Pedidos, &ControlList::itemClicked, this, &TfrmPRINCIPAL::cl_PedidosClick);
    connect(cl_Pedidos, &ControlList::keyReleased, this, &TfrmPRINCIPAL::cl_PedidosKeyUp);
    connect(SpBTN_Faturar, &QPushButton::clicked, this, &TfrmPRINCIPAL::SpBTN_FaturarClick);
    connect(SpBTN_Imprimir, &QPushButton::clicked, this, &TfrmPRINCIPAL::SpBTN_ImprimirClick);
    connect(new QShortcut(QKeySequence(Qt::Key_F2), this), &QShortcut::activated, this,
            &TfrmPRINCIPAL::showHistory);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    showLabelsAsPlainText(this);
    FormCreate();
    Timer->start();
}

TfrmPRINCIPAL::~TfrmPRINCIPAL()
{
    if (frmPRINCIPAL == this)
        frmPRINCIPAL = nullptr;
    // The work started by itself ends first (a wait of the lane for the hub's reads with it); then
    // the hub client, created with this window, goes with it and ends the reads still in flight:
    // the list's find a newer generation and leave this window alone.
    stopBackgroundWork();
    ++m_listGeneration;
    HubClient.reset();
}

void TfrmPRINCIPAL::buildTray()
{
    PopupMenu = new QMenu(this);
    Exibir = PopupMenu->addAction(QStringLiteral("Exibir"));
    historyAction = PopupMenu->addAction(QStringLiteral("Histórico de envios"));
    Sair = PopupMenu->addAction(QStringLiteral("Sair"));
    TrayIcon = new QSystemTrayIcon(trayIconPicture(), this);
    TrayIcon->setToolTip(QStringLiteral("Velcarion - Integração Zoru"));
    TrayIcon->setContextMenu(PopupMenu);
    connect(PopupMenu, &QMenu::aboutToShow, this, &TfrmPRINCIPAL::PopupMenuPopup);
    connect(Exibir, &QAction::triggered, this, &TfrmPRINCIPAL::ExibirClick);
    connect(Sair, &QAction::triggered, this, &TfrmPRINCIPAL::SairClick);
    connect(historyAction, &QAction::triggered, this, &TfrmPRINCIPAL::showHistory);
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            TrayIconClick();
    });
    TrayIcon->show();
}

void TfrmPRINCIPAL::FormCreate()
{
    const settings::StartupLoad loaded = settings::loadAtStartup();
    if (!loaded) {
        // The attention dialog does not exist yet: tell the operator once start-up has finished.
        const QString path = settingsFilePath();
        const QString message =
            !loaded.read ? QStringLiteral("NÃO FOI POSSÍVEL LER O ARQUIVO\r DE CONFIGURAÇÕES:\r%1\rO "
                                          "PROGRAMA SEGUE COM OS\r VALORES PADRÃO!!!")
                         : QStringLiteral("NÃO FOI POSSÍVEL GRAVAR O ARQUIVO\r DE CONFIGURAÇÕES:\r%1\rO "
                                          "PROGRAMA SEGUE COM OS\r VALORES CORRIGIDOS!!!");
        QTimer::singleShot(0, [message, path] { showAttention(message.arg(path)); });
    }
    lb_DataHora->setText(clockText(zclock::now()));
    lb_DataHora->adjustSize();
    ContadorSegundos = 0;
    try {
        createSharedObjects();
    } catch (...) {
        // As designed: the objects not yet created stay missing, and nothing is reported.
    }
}

void TfrmPRINCIPAL::keepMinimumOuterSize()
{
    const QSize frame = frameGeometry().size() - size();
    const QSize minimum = QSize(800, 600) - frame;
    if (frame.isValid() && minimumSize() != minimum)
        setMinimumSize(minimum);
}

void TfrmPRINCIPAL::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    keepMinimumOuterSize();
    // Let the window paint before the connectivity test runs; once per showing.
    m_formShowDue = true;
    QTimer::singleShot(0, this, [this] {
        if (m_formShowDue)
            FormShow();
    });
}

void TfrmPRINCIPAL::FormShow()
{
    if (BusyGuard::deferIfBusy(this, QStringLiteral("show"), &TfrmPRINCIPAL::FormShow))
        return;
    m_formShowDue = false;
    if (!isVisible())
        return;
    bool connected = false;
    {
        // The connectivity test waits: nothing else starts meanwhile. The message below only
        // waits for the operator; the polling goes on under it.
        BusyGuard busy;
        connected = isInternetOk();
        if (connected) {
            if (frmConfiguracoes)
                frmConfiguracoes->fillFromSettings();
            settings::deriveHubState();
            if (frm_Alerta && frm_Alerta->isVisible())
                frm_Alerta->hide();
        }
    }
    if (!connected) {
        showAttention(QStringLiteral("É NECESSÁRIO TER UMA\r CONEXÃO COM A INTERNET ATIVA\r E SEM "
                                     "BLOQUEIOS.\rREINICIE O APLICATIVO \rQUANDO ESTIVER CONECTADO!!!"));
    }
    if (connected && !m_pendingAtStartDone) {
        // Orders kept by an earlier run go to the point of sale without waiting for a click, once
        // the hub can be reached; until then the refreshes do it.
        m_pendingAtStartDone = true;
        QPointer<TfrmPRINCIPAL> self(this);
        QTimer::singleShot(0, this, [self] {
            BusyGuard::runOrDefer(QStringLiteral("pending-handoffs"), [self] {
                if (self)
                    self->resolvePendingHandOffs(true);
            });
        });
    }
}

bool TfrmPRINCIPAL::isInternetOk()
{
    return platform().isConnected(ConfigConexao);
}

void TfrmPRINCIPAL::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    // The window system minimizes at any moment, also in the middle of a refresh: the minimize
    // handler (which rebuilds the list) waits for it to end.
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        QTimer::singleShot(0, this, &TfrmPRINCIPAL::ApplicationMinimize);
}

void TfrmPRINCIPAL::ApplicationMinimize()
{
    // Restored while it waited for an operation: the later request stands.
    if (BusyGuard::deferIfBusy(this, QStringLiteral("minimize"), &TfrmPRINCIPAL::ApplicationMinimize,
                               &QWidget::isMinimized))
        return;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    if (frm_Alerta)
        setStayOnTop(frm_Alerta, true);
    rg_FILTRO->setItemIndex(0);
    cb_Filtro->clear();
    cb_Filtro->addItems(stages::entries(0, true));
    cb_Filtro->setCurrentIndex(0);
    hide();
}

void TfrmPRINCIPAL::TrayIconClick()
{
    if (BusyGuard::deferIfBusy(this, QStringLiteral("tray"), &TfrmPRINCIPAL::TrayIconClick))
        return;
    if (isVisible())
        return;
    show();
    raise();
    activateWindow();
}

void TfrmPRINCIPAL::PopupMenuPopup()
{
    Exibir->setText(isVisible() ? QStringLiteral("Minimizar") : QStringLiteral("Mostrar"));
}

void TfrmPRINCIPAL::ExibirClick()
{
    // The item does what it said when chosen ("Minimizar" or "Mostrar"), also when it has to
    // wait for an operation to end.
    const bool hideWindow = isVisible();
    QPointer<TfrmPRINCIPAL> self(this);
    BusyGuard::runOrDefer(QStringLiteral("tray-menu"), [self, hideWindow] {
        if (!self)
            return;
        if (hideWindow) {
            setStayOnTop(self, false);
            self->hide();
        } else {
            self->show();
        }
    });
}

void TfrmPRINCIPAL::showFromPopup()
{
    setStayOnTop(this, false);
    show();
    raise();
    activateWindow();
}

void TfrmPRINCIPAL::resumePolling()
{
    if (!Timer->isActive())
        Timer->start();
}

void TfrmPRINCIPAL::SairClick()
{
    close();
}

void TfrmPRINCIPAL::refreshOpenHistory()
{
    if (m_history)
        m_history->refresh();
}

void TfrmPRINCIPAL::showHistory()
{
    if (!m_history) {
        m_history = new HistoryWindow(this);
        connect(m_history, &HistoryWindow::settleWanted, this, &TfrmPRINCIPAL::settleKeptByHand);
    }
    m_history->open();
}

void TfrmPRINCIPAL::closeEvent(QCloseEvent* e)
{
    // Closing the main window ends the program, whatever other window is still shown.
    QMainWindow::closeEvent(e);
    TrayIcon->hide();
    QCoreApplication::quit();
}

void TfrmPRINCIPAL::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    // The window manager may tell the frame only after the window is shown.
    if (isVisible())
        keepMinimumOuterSize();
    FormResize();
}
