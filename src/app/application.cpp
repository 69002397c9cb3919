#include "app/application.h"

#include "app/automation.h"
#include "app/qt_platform.h"
#include "app/quit_on_signal.h"
#include "app/unt_PRINCIPAL.h"
#include "common/diag_log.h"
#include "common/errors.h"
#include "common/folder_lock.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/wait.h"
#include "data/db_health.h"
#include "data/fb_library.h"
#include "data/unt_DM.h"
#include "notify/unt_ALERTA.h"
#include "pos/handoff.h"
#include "settings/settings.h"
#include "settings/unt_CONFIG.h"
#include "widgets/unt_ATENCAO.h"

#include <QApplication>
#include <QLocale>
#include <cstdlib>

namespace {

// The default error report: an error that a handler does not catch ends that handler and is
// shown in a message box; the program keeps running.
class ZoruApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const ZoruError& e) {
            platform().messageBox(e.text());
        } catch (const std::exception& e) {
            platform().messageBox(QString::fromUtf8(e.what()));
        }
        return false;
    }
};

} // namespace

int runVelcarionZoru(int argc, char** argv)
{
    ZoruApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velcarion - Integração Zoru"));
    // The program ends only when the main window is closed, not when the last window hides.
    app.setQuitOnLastWindowClosed(false);
    // Amounts, dates and times follow the workstation's regional settings; a machine without any
    // (the C locale) gets the Brazilian ones the counter staff read.
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QtPlatform qtPlatform;
    setPlatform(&qtPlatform);

    // One program per folder: two would share the settings file and the journal of kept orders.
    FolderLock folderLock(settingsFilePath() + QStringLiteral(".lock"));
    if (!folderLock.tryLock()) {
        platform().messageBox(folderLock.failureText());
        setPlatform(nullptr);
        return 1;
    }
    // SIGINT and SIGTERM end the program as "Sair" does, also once the database client is loaded.
    fbSetLoadedHook(&quitsignal::reinstall);
    createWindows();
    diaglog::open(settingsFilePath(), ConfigEstacao);
    QObject::connect(frmConfiguracoes, &TfrmConfiguracoes::applied,
                     [] { diaglog::setStation(ConfigEstacao); });
    quitsignal::install();
    startAutomation();
    frmPRINCIPAL->show();
    const int rc = app.exec();
    quitsignal::uninstall();
    // The work started by itself ends first, while everything it may use is still there; then the
    // attachments are closed through the client's provider, so the library's exit finds none open.
    frmPRINCIPAL->stopBackgroundWork();
    fbShutdownConnections();
    // A printout left running past its bound still uses the platform: the exit waits a moment for
    // it, and past that ends without freeing what it uses.
    if (!waitForWorkLeftRunning(2000)) {
        std::_Exit(rc);
    }
    destroyWindows();
    diaglog::close();
    setPlatform(nullptr);
    return rc;
}

void createWindows()
{
    frmPRINCIPAL = new TfrmPRINCIPAL;
    dm_Velcarion_Zoru = new Tdm_Velcarion_Zoru;
    frm_Alerta = new Tfrm_Alerta;
    frmConfiguracoes = new TfrmConfiguracoes;
    frmATENCAO = new TfrmATENCAO;
    // The dialogs say what happened; the main window decides what to do about it.
    QObject::connect(frm_Alerta, &Tfrm_Alerta::mainWindowWanted, frmPRINCIPAL, &TfrmPRINCIPAL::showFromPopup);
    QObject::connect(frmConfiguracoes, &TfrmConfiguracoes::applied, frmPRINCIPAL,
                     &TfrmPRINCIPAL::resumePolling);
    // The status line says when the suite's database stops and starts answering.
    QObject::connect(&DbHealth::instance(), &DbHealth::changed, frmPRINCIPAL,
                     &TfrmPRINCIPAL::showDatabaseHealth);

    // What a refresh sets going, in the order of its steps: direct connections, each listener
    // to its end before the next, inside the refresh. A listener that waits or tells the operator
    // does so once the refresh has ended (common/busy.h).
    using orders::RefreshReport;
    TfrmPRINCIPAL* w = frmPRINCIPAL;
    QObject::connect(w, &TfrmPRINCIPAL::listRefreshed, w, &TfrmPRINCIPAL::showWaitingOnTray);
    QObject::connect(w, &TfrmPRINCIPAL::listRefreshed, w, &TfrmPRINCIPAL::watchListGot);
    QObject::connect(w, &TfrmPRINCIPAL::listRefreshed, w, &TfrmPRINCIPAL::printNewOrders);
    QObject::connect(w, &TfrmPRINCIPAL::listRefreshed, w, &TfrmPRINCIPAL::tellLateCancellations);
    QObject::connect(w, &TfrmPRINCIPAL::refreshFailed, w, &TfrmPRINCIPAL::showHubDownOnTray);
    // Orders kept in the journal go to the point of sale after each polling refresh, unless the
    // feed could not be read at all; they are settled by what the page just read shows.
    QObject::connect(w, &TfrmPRINCIPAL::pollRefreshed, w, [w](const RefreshReport& r) {
        if (r.gotList())
            w->resolvePendingHandOffs(false, pos::FeedView::fromEntries(r.feed, r.pageSize));
        else if (r.outcome != RefreshReport::Outcome::Unreadable)
            w->resolvePendingHandOffs(false);
    });
}

void destroyWindows()
{
    delete frmATENCAO;
    frmATENCAO = nullptr;
    delete frmConfiguracoes;
    frmConfiguracoes = nullptr;
    delete frm_Alerta;
    frm_Alerta = nullptr;
    delete dm_Velcarion_Zoru;
    dm_Velcarion_Zoru = nullptr;
    delete frmPRINCIPAL;
    frmPRINCIPAL = nullptr;
}
