// A workstation for the process tests: the program's windows in a folder of its own, one order
// selected, "Enviar para o PDV" pressed once. It prints what the operator would see, one line
// each ("MSG:", "ERROR:", "BOX:" for a message box), then "DONE"; each step of the hand-off it
// reaches is a "STEP:" line. With a step named, it stops dead at that step of the hand-off after
// printing "PAUSED", to be killed there; "quit" ends the application (as a session end does)
// while the hub's answer is awaited; "list-and-print" first refreshes the list from the hub
// ("LISTED:" rows) and prints the order ("PRINTED:" printouts); "open" loads the order from the
// hub instead of sending it and prints the line shown about the other counters ("WATCH:").
//   handoff_child <folder> <hub base URL> <order id> [step]
#include "app/application.h"
#include "app/unt_PRINCIPAL.h"
#include "common/errors.h"
#include "common/paths.h"
#include "data/unt_DM.h"
#include "hub/hub_state.h"
#include "pos/handoff.h"
#include "pos_fixture.h"
#include "settings/settings.h"
#include "support/app_fixture.h"
#include "support/main_window.h"
#include "widgets/controls.h"
#include "window_selection.h"
#include "zoru_sim.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <thread>

namespace {

void say(const char* kind, QString text)
{
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    std::printf("%s:%s\n", kind, text.toUtf8().constData());
    std::fflush(stdout);
}

// The messages shown, then the end line the parent waits for; the application's loop ends.
void finish(const QStringList& messages, const QStringList& boxes = {})
{
    for (const QString& m : messages)
        say("MSG", m);
    for (const QString& m : boxes)
        say("BOX", m);
    std::printf("DONE\n");
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: handoff_child <folder> <hub base URL> <order id> [step]\n");
        return 2;
    }
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const std::string pauseAt = argc > 4 ? argv[4] : "";
    setExecutablePathForTests(folder + QStringLiteral("/velcarion-zoru"));
    RecordingPlatform platform;
    setPlatform(&platform);
    createWindows();
    mainWindow().Timer()->stop();
    ModalCloser closer;
    UrlProducao = UrlHomologacao = QString::fromLocal8Bit(argv[2]);
    ChaveProducao = ChaveHomologacao = QString::fromLatin1(zorusim::kTokenPadrao);
    ModoProducao = 1;

    const bool listAndPrint = pauseAt == "list-and-print";
    if (listAndPrint) {
        frmPRINCIPAL->ListaPedidos();
        std::printf("LISTED:%d\n", dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos.recordCount());
    }
    const postest::Order o = postest::pedidoPadrao(QString::fromLocal8Bit(argv[3]));
    selectInWindow(o);
    if (listAndPrint) {
        frmPRINCIPAL->SpBTN_ImprimirClick();
        std::printf("PRINTED:%d\n", int(platform.prints.size()));
    }

    if (pauseAt == "open") {
        QTimer::singleShot(0, [&closer] {
            frmPRINCIPAL->cl_PedidosClick();
            settleAfterOperations(); // the record waits for the load's end
            const auto* line = frmPRINCIPAL->findChild<QLabel*>(QStringLiteral("lb_OutrasEstacoes"));
            say("WATCH", line && !line->isHidden() ? line->text() : QString());
            finish(closer.attentionMessages);
        });
        app.exec();
        destroyWindows();
        setPlatform(nullptr);
        return 0;
    }
    if (pauseAt == "quit")
        // The session ends (log-off, shutdown) while the hub's answer is awaited.
        pos::stepForTests = [](const char* step) {
            if (std::string(step) == "hub")
                QTimer::singleShot(300, [] { QCoreApplication::quit(); });
        };
    else
        pos::stepForTests = [pauseAt](const char* step) {
            std::printf("STEP:%s\n", step);
            std::fflush(stdout);
            if (pauseAt != step)
                return;
            std::printf("PAUSED\n");
            std::fflush(stdout);
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        };
    // Inside the application's loop, as a click is: a quit ends that loop and every wait in it.
    QTimer::singleShot(0, [&closer, &platform] {
        std::printf("STARTED\n");
        std::fflush(stdout);
        try {
            frmPRINCIPAL->SpBTN_FaturarClick();
        } catch (const ZoruError& e) {
            say("ERROR", e.text());
        }
        settleAfterOperations(); // its message comes once it has ended
        finish(closer.attentionMessages, platform.messageBoxes);
    });
    app.exec();
    destroyWindows();
    setPlatform(nullptr);
    return 0;
}
