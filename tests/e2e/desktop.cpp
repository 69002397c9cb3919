/*
 * Builds a throwaway X desktop from child processes and drives it with command-line tools. start()
 * brings up the display, window manager, tray host and sound server in that order, probing each
 * one before going on, and stops them all if a step fails. Long-lived children go through
 * launch(), which keeps them in m_processes until stop(); short commands go through run(), which
 * waits for their exit code. Both take their environment from environment(), so the display name
 * and sound socket must be set before a child that needs them is started.
 */
#include "desktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <cstring>

Desktop::Desktop(const QString& workDir) : m_dir(workDir)
{
}

Desktop::~Desktop()
{
    stop();
}

// The returned pointer belongs to m_processes and is valid until stop(). It survives growth of the
// vector, because only the unique_ptr moves, not the QProcess. On failure the result is null and
// m_error holds the reason.
QProcess* Desktop::launch(const QString& program, const QStringList& args, const QString& logName,
                          const QString& outFile)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(environment());
    p->setStandardInputFile(QProcess::nullDevice());
    // A separate outFile keeps raw output, such as recorded samples, apart from the messages in
    // the log.
    p->setStandardOutputFile(outFile.isEmpty() ? m_dir + QLatin1Char('/') + logName : outFile);
    p->setStandardErrorFile(m_dir + QLatin1Char('/') + logName);
    p->start(program, args);
    if (!p->waitForStarted(5000)) {
        m_error = program + QStringLiteral(" did not start: ") + p->errorString();
        return nullptr;
    }
    m_processes.push_back(std::move(p));
    return m_processes.back().get();
}

// Returns the exit code, or -1 when the command did not start, ran out of time or crashed, so
// callers need only compare with 0. Output is handed over after a non-zero exit too, but out is
// left untouched on a failed start or a timeout.
int Desktop::run(const QString& program, const QStringList& args, QByteArray* out, int timeoutMs)
{
    QProcess p;
    p.setProcessEnvironment(environment());
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return -1;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        return -1;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool Desktop::waitUntil(const std::function<bool()>& ready, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (ready())
            return true;
        QThread::msleep(100);
    }
    // One last look after the deadline counts a condition that came true during the final sleep.
    // Since ready() may itself run a command for seconds, the whole wait can outlast timeoutMs.
    return ready();
}

QProcessEnvironment Desktop::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), m_dir);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir + QStringLiteral("/run"));
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + m_pulseSocket);
    // With this variable left in, a toolkit that prefers Wayland could open its window on the
    // host's session instead of the private display.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

bool Desktop::start()
{
    QDir(m_dir).mkpath(QStringLiteral("run"));
    // Mode 0700: a runtime directory is expected to be open to its owner only.
    QFile::setPermissions(m_dir + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_pulseSocket = m_dir + QStringLiteral("/run/pulse.sock");

    // A display number nobody uses; another server may take it first, then the next one is tried.
    QProcess* xvfb = nullptr;
    // Tries 91 to 159. Either a socket or a lock file marks a number as taken.
    for (int n = 91; n < 160 && !xvfb; ++n) {
        if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
            QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            continue;
        m_display = QStringLiteral(":%1").arg(n);
        QProcess* p = launch(QStringLiteral("Xvfb"),
                             {m_display, QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("%1x%2x24").arg(screenSize().width()).arg(screenSize().height()),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                              // Without it the last client to leave (the probe below) resets the
                              // server, and the window manager and tray host lose their display.
                              QStringLiteral("-noreset")},
                             QStringLiteral("xvfb.log"));
        // The program itself could not be started, so another display number would not help.
        if (!p)
            break;
        const bool up = waitUntil(
            [&] {
                return p->state() != QProcess::Running ||
                       run(QStringLiteral("xdpyinfo"), {}, nullptr, 3000) == 0;
            },
            10000);
        if (up && p->state() == QProcess::Running)
            xvfb = p;
    }
    if (!xvfb) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("Xvfb did not start on a free display");
        stop();
        return false;
    }

    if (!launch(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}, QStringLiteral("openbox.log")) ||
        !waitUntil(
            [&] {
                // xprop exits with 0 even when the root window lacks the property, so the output
                // has to be searched too. A window manager sets the property once it has taken
                // charge.
                QByteArray out;
                return run(QStringLiteral("xprop"),
                           {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, &out,
                           3000) == 0 &&
                       out.contains("window id");
            },
            10000)) {
        m_error = QStringLiteral("the window manager did not start");
        stop();
        return false;
    }
    // The tray host: the program goes to the tray only when one is there.
    if (!launch(QStringLiteral("trayer"),
                {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                 QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                 QStringLiteral("--width"), QStringLiteral("120"), QStringLiteral("--height"),
                 QStringLiteral("28")},
                QStringLiteral("trayer.log"))) {
        stop();
        return false;
    }
    // xdotool search fails when no window matches, so exit code 0 means that the tray's window
    // exists, not just its process.
    auto trayUp = [&] {
        return run(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--classname"), QStringLiteral("trayer")}) == 0;
    };
    if (!waitUntil(trayUp, 10000)) {
        m_error = QStringLiteral("the tray host did not start");
        stop();
        return false;
    }
    // A desktop that loses them does so within half a second: look again after a moment.
    QThread::msleep(1000);
    const bool allRunning = std::all_of(m_processes.begin(), m_processes.end(),
                                        [](const auto& p) { return p->state() == QProcess::Running; });
    QByteArray wm;
    if (!allRunning || !trayUp() ||
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
            &wm, 3000) != 0 ||
        !wm.contains("window id")) {
        m_error = QStringLiteral("the window manager or the tray host went away after starting");
        stop();
        return false;
    }

    // Running in the foreground keeps the server as a direct child that stop() can end. -n skips
    // the default startup script, so just the null sink and the socket module are loaded, and the
    // idle time of -1 keeps the server up while nobody is connected.
    if (!launch(
            QStringLiteral("pulseaudio"),
            {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-n"),
             QStringLiteral("--use-pid-file=no"),
             QStringLiteral("--load=module-null-sink sink_name=nullsink"),
             QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + m_pulseSocket},
            QStringLiteral("pulseaudio.log")) ||
        !waitUntil([&] { return run(QStringLiteral("pactl"), {QStringLiteral("info")}, nullptr, 3000) == 0; },
                   10000)) {
        m_error = QStringLiteral("the sound server did not start");
        stop();
        return false;
    }
    return true;
}

void Desktop::stop()
{
    // Going from the back takes the clients down before the X server they depend on. A child that
    // ignores the polite request is killed after 3 seconds.
    while (!m_processes.empty()) {
        std::unique_ptr<QProcess> p = std::move(m_processes.back());
        m_processes.pop_back();
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(3000)) {
            p->kill();
            p->waitForFinished(2000);
        }
    }
}

void Desktop::click(QPoint global)
{
    // One xdotool call runs the whole chain; the 0.2 second pause lets the program handle the
    // pointer's arrival before the button goes down.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
         QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("click"), QStringLiteral("1")});
}

bool Desktop::minimize(const QString& titlePattern)
{
    QByteArray out;
    if (run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             titlePattern},
            &out) != 0)
        return false;
    bool any = false;
    for (const QByteArray& id : out.split('\n')) {
        if (id.trimmed().isEmpty())
            continue;
        // run() stands to the left of || on purpose: with any first, the first success would
        // short-circuit the rest and leave further matching windows open.
        any = run(QStringLiteral("xdotool"),
                  {QStringLiteral("windowminimize"), QString::fromLatin1(id.trimmed())}) == 0 ||
              any;
    }
    return any;
}

// The PNG travels over standard output, so no temporary file is needed. A failed capture gives a
// null image, which saveScreenshot() checks for.
QImage Desktop::screenshot()
{
    QByteArray png;
    if (run(QStringLiteral("import"),
            {QStringLiteral("-display"), m_display, QStringLiteral("-window"), QStringLiteral("root"),
             QStringLiteral("png:-")},
            &png) != 0)
        return {};
    return QImage::fromData(png, "PNG");
}

bool Desktop::saveScreenshot(const QString& path)
{
    const QImage shot = screenshot();
    return !shot.isNull() && shot.save(path);
}

void Desktop::startRecording()
{
    m_recording = m_dir + QStringLiteral("/sound.raw");
    // Removes an earlier recording so that its samples cannot count towards the new peak.
    QFile::remove(m_recording);
    launch(QStringLiteral("parec"),
           {QStringLiteral("--raw"), QStringLiteral("--latency-msec=20"), QStringLiteral("-d"),
            QStringLiteral("nullsink.monitor"), QStringLiteral("--format=s16le"),
            QStringLiteral("--channels=1"), QStringLiteral("--rate=22050")},
           QStringLiteral("parec.log"), m_recording);
}

int Desktop::recordedPeak() const
{
    QFile f(m_recording);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray data = f.readAll();
    int peak = 0;
    // The file may be read while it is still being written; an odd last byte is half a sample and
    // is dropped, so 5 bytes give 2 samples.
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
        qint16 sample;
        std::memcpy(&sample, data.constData() + i, sizeof sample);
        // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak;
}
