#pragma once

#include <QImage>
#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QProcess;

// A private desktop for the end-to-end test: Xvfb on a free display, a window manager (without
// one nothing minimizes a window), a tray host, and a PulseAudio server with a null sink whose
// monitor records what the program plays. Input goes in as real X events through xdotool.
// Everything it starts is stopped by PID, in reverse order, when it goes.
class Desktop {
public:
    explicit Desktop(const QString& workDir);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Starts the display, the window manager, the tray host and the sound server. On failure the
    // reason is in error() and what was started is stopped.
    bool start();
    void stop();
    QString error() const { return m_error; }

    QSize screenSize() const { return {1366, 768}; }
    // DISPLAY, the xcb platform and the sound server, for a program shown on this desktop.
    QProcessEnvironment environment() const;

    // A left click at a point of the screen: the pointer moves there, presses and releases.
    void click(QPoint global);
    void click(const QRect& global) { click(global.center()); }
    // Asks the window manager to minimize the visible window whose title matches, as the
    // window's minimize button does. False when no such window shows.
    bool minimize(const QString& titlePattern);

    QImage screenshot();
    bool saveScreenshot(const QString& path);

    // Records the null sink's monitor from now on; the loudest sample recorded since (0-32768).
    void startRecording();
    int recordedPeak() const;

private:
    QProcess* launch(const QString& program, const QStringList& args, const QString& logName,
                     const QString& outFile = QString());
    int run(const QString& program, const QStringList& args, QByteArray* out = nullptr,
            int timeoutMs = 10000);
    bool waitUntil(const std::function<bool()>& ready, int timeoutMs);

    QString m_dir;
    QString m_display;
    QString m_pulseSocket;
    QString m_recording;
    QString m_error;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};
