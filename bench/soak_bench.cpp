// Soak: the list rebuild with the details setting on, run over and over as the polling cycle runs
// it all day, by the real main window against zoru-sim in-process (no waits between rebuilds).
// Prints the resident memory after a warm-up and at the end: what grows in between is what a
// long day at the counter would pile up.
//
// The hub is reached over HTTPS with HTTP/2 as production does, or over the road named.
//
//   build/bench/soak_bench [rebuilds (10000)] [warm-up rebuilds (500)] [http|https|http2 (http2)]
#include "app/application.h"
#include "app/main_window_probe.h"
#include "app/qt_platform.h"
#include "app/unt_PRINCIPAL.h"
#include "bench_hub.h"
#include "common/paths.h"
#include "data/unt_DM.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const int total = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int warmUp = argc > 2 ? std::clamp(atoi(argv[2]), 1, total) : std::min(500, total);

    const QByteArray roadArg = argc > 3 ? QByteArray(argv[3]) : QByteArray("http2");
    const Road road = roadArg == "http" ? Road::Http : roadArg == "https" ? Road::Https : Road::Http2;
    const auto hub = startBenchHub(0, road);
    QTcpServer reachable; // the connectivity test succeeds against this local port
    reachable.listen(QHostAddress::LocalHost);
    // The program's folder is a temporary one, with settings that point at the simulator.
    QTemporaryDir folder;
    setExecutablePathForTests(folder.filePath(QStringLiteral("velcarion-zoru")));
    QFile settings(folder.filePath(QStringLiteral("velcarion-zoru.ini")));
    settings.open(QIODevice::WriteOnly);
    // Every order read at every rebuild: the soak is of the reads, not of the documents kept.
    settings.write(QStringLiteral("[zoruconfig]\nhomolog=1\ndetails=1\ndetalhesmaxidade=0\norderlist=20\n"
                                  "timerapi=1800\n"
                                  "url=%1\nkeyapi=%2\nconexao=127.0.0.1:%3\ncertificado=%4\n")
                       .arg(hub->baseUrl(), QLatin1String(zorusim::kTokenPadrao))
                       .arg(reachable.serverPort())
                       .arg(road == Road::Http ? QString() : hub->caFile())
                       .toUtf8());
    settings.close();

    QtPlatform platform;
    setPlatform(&platform);
    createWindows();
    frmPRINCIPAL->show();
    // The one-second tick goes on as in the program (clock, blinking) but never refreshes itself.
    MainWindowProbe(*frmPRINCIPAL).ContadorSegundos() = 1;

    int done = 0, failures = 0, rows = 0;
    size_t requests = 0;
    long warmKb = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer step;
    step.setInterval(0);
    // Each rebuild starts from the message loop, as the polling tick does, so whatever the last one
    // left for later (deleted replies, queued events) is handled before the next.
    QObject::connect(&step, &QTimer::timeout, [&] {
        MainWindowProbe(*frmPRINCIPAL).ContadorSegundos() = 1;
        try {
            frmPRINCIPAL->ListaPedidos();
        } catch (const std::exception&) {
            ++failures;
        }
        rows = dm_Velcarion_Zoru->FDMemTableJson_Lista_Pedidos.recordCount();
        requests = hub->sim().requests().size();
        hub->sim().clearLog(); // the simulator's request log is the simulator's memory, not the program's
        ++done;
        if (done == warmUp) {
            warmKb = residentKb();
            std::printf("after %d warm-up rebuilds: resident %.1f MB\n", done, warmKb / 1024.0);
        } else if (done % 1000 == 0) {
            std::printf("after %d rebuilds: resident %.1f MB\n", done, residentKb() / 1024.0);
        }
        std::fflush(stdout);
        if (done == total) {
            step.stop();
            QCoreApplication::quit();
        }
    });
    step.start();
    app.exec();

    const long endKb = residentKb();
    std::printf(
        "soak over %s: %d rebuilds with details on (%zu hub requests and %d listed rows each), %d "
        "failed, %.0f s; resident after warm-up %.1f MB, at the end %.1f MB, growth %.2f MB (target <= "
        "2)\n",
        roadName(road), done, requests, rows, failures, clock.elapsed() / 1000.0, warmKb / 1024.0,
        endKb / 1024.0, (endKb - warmKb) / 1024.0);
    destroyWindows();
    setPlatform(nullptr);
    hub->stop();
    return failures == 0 ? 0 : 1;
}
