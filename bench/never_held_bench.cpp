// What the operator feels during the refreshes: the longest time a synthetic click on the real main
// window waits (posted to the window's thread, timed until it is handled: a click waits while the
// thread is busy or inside a wait that holds input) over several polling refreshes with auto-print
// and details on, a new order arriving before each refresh, in four settings of the database and
// the hub:
//   (a) the database answers; (b) the database server takes the connection and never answers;
//   (c) the database server refuses the connection; (d) the database answers, the hub's order reads
//   take 10 s (the details columns' reads and auto-print's; so also with details off); (e) the
//   database answers, an order waits in the journal at each refresh and the hub takes 10 s to
//   answer each commit (the journal's round writes it).
// The printer is a stand-in that takes 200 ms per printout (the shared cups-pdf folder is left to
// the tests).
//   build/bench/never_held_bench [refreshes per case (4)] [http|https|http2 (http)]
//   (server and password: the ZORU_TEST_FB_* variables; without them (a) and (d) are left out)
#include "app/application.h"
#include "app/main_window_probe.h"
#include "app/qt_platform.h"
#include "app/unt_PRINCIPAL.h"
#include "bench_hub.h"
#include "common/background.h"
#include "common/busy.h"
#include "common/paths.h"
#include "data/db_health.h"
#include "hub/ZoruUNT.h"
#include "pos/journal.h"
#include "pos_fixture.h"
#include "support/click_probe.h"
#include "support/firebird_env.h"
#include "support/tcp_tools.h"
#include "widgets/dialog_wait.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

class BenchPlatform : public QtPlatform {
public:
    void playSound(const QString&) override {}
    void messageBox(const QString&) override {}
    void printLines(const QStringList&) override { QThread::msleep(200); }
};

struct Case {
    const char* name;
    QString server;     // quentar.ini's Servidor
    QString database;   // its Caminho
    int orderLatencyMs; // added to each order read
    bool details;
    int commitLatencyMs = 0; // added to each feed commit
    bool keptOrder = false;  // an order kept in the journal before each refresh
};

struct Figures {
    qint64 longestClickMs = 0;
    int clicks = 0;
    qint64 longestRefreshMs = 0; // the refresh's own operation (the feed read and the rebuild)
    int keptLeft = 0;            // orders still in the journal at the end
};

void writeSettings(const QTemporaryDir& folder, const BenchHub& hub, quint16 reachablePort, const Case& c,
                   Road road)
{
    QFile settings(folder.filePath(QStringLiteral("velcarion-zoru.ini")));
    settings.open(QIODevice::WriteOnly);
    settings.write(QStringLiteral("[zoruconfig]\nhomolog=1\ndetails=%1\norderlist=20\ntimerapi=35\n"
                                  "autoimprimir=1\nurl=%2\nkeyapi=%3\nconexao=127.0.0.1:%4\ncertificado=%6\n"
                                  "[banco]\nsenha=%5\n")
                       .arg(c.details ? 1 : 0)
                       .arg(hub.baseUrl(), QLatin1String(zorusim::kTokenPadrao))
                       .arg(reachablePort)
                       .arg(fbtest::configured() ? fbtest::password() : QStringLiteral("x"))
                       .arg(road == Road::Http ? QString() : hub.caFile())
                       .toUtf8());
    settings.close();
    QFile quentar(folder.filePath(QStringLiteral("quentar.ini")));
    quentar.open(QIODevice::WriteOnly);
    quentar.write(QStringLiteral("[Quentar]\nServidor=%1\nCaminho=%2\n").arg(c.server, c.database).toUtf8());
}

Figures runCase(const Case& c, int refreshes, Road road)
{
    const auto hub = startBenchHub(0, road);
    hub->sim().setOrderLatencyMs(c.orderLatencyMs);
    hub->sim().setCommitLatencyMs(c.commitLatencyMs);
    QTcpServer reachable;
    reachable.listen(QHostAddress::LocalHost);
    QTemporaryDir folder;
    setExecutablePathForTests(folder.filePath(QStringLiteral("velcarion-zoru")));
    writeSettings(folder, *hub, reachable.serverPort(), c, road);
    DbHealth::instance().resetForTests();

    createWindows();
    frmPRINCIPAL->show();
    MainWindowProbe(*frmPRINCIPAL).ContadorSegundos() = 1;
    // The start-up (first paint, show handler) is not what this measures.
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    // The prober's state outlives this case: a click still under way finds it stopped.
    struct Prober {
        Figures f;
        bool stop = false;
        std::function<void()> click;
    };
    auto prober = std::make_shared<Prober>();
    std::weak_ptr<Prober> weak = prober;
    // One click after another, each posted 10 ms after the one before was handled.
    prober->click = [weak] {
        auto p = weak.lock();
        if (!p || p->stop)
            return;
        postClick([weak](qint64 waited) {
            auto p = weak.lock();
            if (!p || p->stop)
                return;
            p->f.longestClickMs = std::max(p->f.longestClickMs, waited);
            ++p->f.clicks;
            QTimer::singleShot(10, [weak] {
                if (auto p = weak.lock())
                    p->click();
            });
        });
    };
    prober->click();
    for (int i = 0; i < refreshes; ++i) {
        hub->sim().arriveOrder();
        if (c.keptOrder) {
            // As a hand-off leaves it when the hub's answer to its commit was lost.
            pos::JournalEntry kept = pos::Journal::newEntry(
                QStringLiteral("1"), postest::posOrder(postest::pedidoPadrao(postest::uniqueOrderId())));
            pos::Journal().put(kept);
        }
        bool refreshed = false;
        QTimer::singleShot(0, [&] {
            QElapsedTimer t;
            t.start();
            MainWindowProbe(*frmPRINCIPAL).ContadorSegundos() = 0;
            frmPRINCIPAL->TimerTimer();
            prober->f.longestRefreshMs = std::max(prober->f.longestRefreshMs, t.elapsed());
            refreshed = true;
        });
        // The refresh, then what it started by itself (its lane's work, the order reads of the
        // details columns), to its end.
        QElapsedTimer waited;
        waited.start();
        while ((!refreshed || BusyGuard::active() || BackgroundLane::pendingEverywhere() > 0 ||
                (frmPRINCIPAL && MainWindowProbe(*frmPRINCIPAL).listDetailsReading())) &&
               waited.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // A little more of the interval, as the counter stands between refreshes.
        const qint64 until = waited.elapsed() + 500;
        while (waited.elapsed() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    prober->stop = true;
    Figures f = prober->f;
    f.keptLeft = pos::Journal().count();
    prober->click = nullptr;
    frmPRINCIPAL->stopBackgroundWork();
    destroyWindows();
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const int refreshes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    const QString roadArg = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("http");
    const Road road = roadArg == QLatin1String("https")   ? Road::Https
                      : roadArg == QLatin1String("http2") ? Road::Http2
                                                          : Road::Http;
    std::printf("road: %s\n", roadName(road));
    BenchPlatform platform;
    setPlatform(&platform);
    // Whatever the program tells is read and closed at once: the bench stands for the operator.
    dialogwait::setAnswerer([](QDialog& d) { d.close(); });

    QTemporaryDir dbDir;
    QString db;
    if (fbtest::configured() && fbtest::makeServerWritable(dbDir.path())) {
        db = dbDir.filePath(QStringLiteral("bench.fdb"));
        fbtest::createFreshDatabase(db);
    }
    SilentPort silent(SilentPort::Mode::AcceptsSilently);
    quint16 refusedPort = 0;
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        refusedPort = s.serverPort(); // closed again: connections to it are refused
    }
    const QString host = fbtest::configured() ? fbtest::host() : QStringLiteral("127.0.0.1");
    std::vector<Case> cases;
    if (!db.isEmpty())
        cases.push_back({"(a) database answers", host, db, 0, true});
    cases.push_back({"(b) database server frozen", QStringLiteral("127.0.0.1/%1").arg(silent.port()),
                     QStringLiteral("/tmp/QUENTAR.FDB"), 0, true});
    cases.push_back({"(c) database server refuses", QStringLiteral("127.0.0.1/%1").arg(refusedPort),
                     QStringLiteral("/tmp/QUENTAR.FDB"), 0, true});
    if (!db.isEmpty()) {
        cases.push_back({"(d) order reads take 10 s, details on", host, db, 10000, true});
        cases.push_back({"(d) order reads take 10 s, details off", host, db, 10000, false});
        cases.push_back({"(e) a kept order, commits take 10 s", host, db, 0, true, 10000, true});
    }
    for (const Case& c : cases) {
        const Figures f = runCase(c, refreshes, road);
        std::printf(
            "%-42s longest click wait %5lld ms over %4d clicks; longest refresh's own operation %5lld ms\n",
            c.name, static_cast<long long>(f.longestClickMs), f.clicks,
            static_cast<long long>(f.longestRefreshMs));
        if (c.keptOrder)
            std::printf("%-42s orders still in the journal at the end: %d of %d\n", "", f.keptLeft,
                        refreshes);
        std::fflush(stdout);
    }
    setPlatform(nullptr);
    return 0;
}
