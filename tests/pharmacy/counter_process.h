#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>

// One counter of a pharmacy: the real program copied into a folder of its own, with its settings
// and the suite's quentar.ini, run as a process of its own on the offscreen platform.
class CounterProcess {
public:
    struct Setup {
        QString name; // "estacao"
        QString hubUrl;
        quint16 hubPort = 0;
        quint16 dbPort = 3050;
        QString dbPath;
        int pollSecs = 0;        // the test build's short polling interval (0: the configured one)
        QString clockShift;      // run under faketime with this offset ("+3m"); empty: the true clock
        bool automation = false; // answers "state" on a local socket in its folder
        QString pauseAt;         // the step the program waits at, once, until released
    };

    CounterProcess(const QString& folder, const Setup& setup);
    ~CounterProcess() { kill(); }

    bool start();
    // SIGKILL, as a power cut does it.
    void kill();
    bool running() const;

    // What the program wrote to its output, for a failure's report.
    QString output() const;
    // What the operator sees (the automation's "state"); empty when it does not answer.
    QJsonObject state() const;
    // The texts of the alerts on screen in dialogs of their own.
    QStringList alerts() const;
    // The step the program waits at now (Setup::pauseAt); empty when none.
    QString pausedAt() const;
    // Lets the program go on from its pause.
    void release() const;
    // Presses Ok on every alert on screen in a dialog of its own, as the operator does.
    void pressOkOnAlerts() const;

private:
    // One line to the automation, its answer's JSON.
    QJsonObject ask(const QByteArray& command) const;

    QString m_folder;
    Setup m_setup;
    std::unique_ptr<QProcess> m_process;
};

// The fixture's order document, its customer named as given.
QString counterOrderBody(const QString& customer);
// A feed page of CREATED entries for the order ids (entry ids 1, 2, ...).
QString counterFeedOf(const QStringList& ids);
// Lets the counters run for a while, events served meanwhile.
void letCountersRun(int ms);
