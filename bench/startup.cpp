// Start-up benchmark: time from process start to the first painted main window, and resident
// memory after 10 s idle; median of several runs. Each run is a child process of this program
// running the real start-up sequence on the offscreen platform.
//
//   build/bench/bench-startup [runs]
#include "app/application.h"
#include "app/qt_platform.h"
#include "app/unt_PRINCIPAL.h"
#include "bench_hub.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Watches the events of the whole application for the main window's first paint and reports to the
// parent process on stdout: PAINTED at once, then the RSS line ten seconds later, after which the
// child quits. The parent searches its output for these two words, so both sides must change
// together.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* w = qobject_cast<QWidget*>(o);
        // A child widget's paint counts too, since window() gives its top-level window. m_seen
        // keeps later repaints from starting another timer.
        if (e->type() == QEvent::Paint && !m_seen && w && w->window() == frmPRINCIPAL) {
            m_seen = true;
            std::printf("PAINTED\n");
            // stdout is a pipe here and so buffered: without the flush PAINTED would arrive with
            // the RSS line, ten seconds late.
            std::fflush(stdout);
            QTimer::singleShot(10000, [] {
                std::printf("RSS %ld\n", residentKb());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

int child(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QtPlatform platform;
    setPlatform(&platform);
    createWindows();
    FirstPaint filter;
    // Installed before show(), so that the first paint cannot slip past it.
    app.installEventFilter(&filter);
    frmPRINCIPAL->show();
    const int rc = app.exec();
    destroyWindows();
    return rc;
}

// Sorts its own copy, so the caller's order stays. With 5 values it takes v[2]; with 4 also v[2],
// the upper of the two middle ones.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Decided before the application object is made: the child needs a QApplication of its own,
    // and a process can have only one.
    if (argc > 1 && QByteArray(argv[1]) == "--child")
        return child(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTcpServer reachable; // the connectivity test succeeds against this local port
    reachable.listen(QHostAddress::LocalHost);
    const QString iniPath = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-startup.ini");
    QFile settingsFile(iniPath);
    settingsFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
    settingsFile.write(
        QStringLiteral("[zoruconfig]\nconexao=127.0.0.1:%1\n").arg(reachable.serverPort()).toUtf8());
    settingsFile.close();

    std::vector<double> paintMs, rssMb;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        QElapsedTimer clock;
        // Started before the process is, so that its creation and loading count in the paint time.
        clock.start();
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        double painted = -1;
        QByteArray out;
        // Goes on after the child has ended until its remaining output is read. The wait returns
        // as soon as data comes, so its 50 ms do not round the paint time.
        while (p.state() != QProcess::NotRunning || p.bytesAvailable()) {
            p.waitForReadyRead(50);
            out += p.readAllStandardOutput();
            if (painted < 0 && out.contains("PAINTED"))
                painted = clock.nsecsElapsed() / 1e6;
            if (out.contains("RSS"))
                break;
        }
        p.waitForFinished(5000);
        // The loop may have left with only part of the RSS line; the rest is read here.
        out += p.readAllStandardOutput();
        const int at = out.indexOf("RSS ");
        // The child reports kilobytes: "RSS 71680" becomes 70.0 MB. -1 marks a run that gave no
        // figure.
        const double rss = at >= 0 ? out.mid(at + 4).trimmed().toDouble() / 1024.0 : -1;
        std::printf("run %d: first paint %.0f ms, resident after 10 s idle %.1f MB\n", i + 1, painted, rss);
        paintMs.push_back(painted);
        rssMb.push_back(rss);
    }
    std::printf("median over %d runs: first paint %.0f ms (target <= 400), resident %.1f MB (target <= 80)\n",
                runs, median(paintMs), median(rssMb));
    return 0;
}
