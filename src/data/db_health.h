#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <mutex>

// The program's one view of whether the suite's database answers. Every user that works by itself
// (the pharmacy's round, the cancellation check, the journal's resolution, the history, the second
// copy's line) asks mayTry() first: while the database is down only one probe goes out per backoff
// step (5 s, 10 s, 30 s, never longer than the polling interval), the others skip their work at once
// instead of each paying the attach's time-out. The operator's own hand-off always tries; what any
// attempt finds is reported here. Safe from any thread; changed() comes on the window's thread.
class DbHealth : public QObject {
    Q_OBJECT
public:
    static DbHealth& instance();

    // True while the database is taken to answer, or when the next probe is due (the caller is
    // then the probe: it tries and reports what it found).
    bool mayTry();
    bool down() const;
    // What an attempt found. A change (down, or answering again) leaves one line in the diagnostic
    // log, with `cause` (the failure's text) when it went down; the probes in between leave none.
    void reportAnswered();
    void reportFailed(const QString& cause = QString());
    // The longest step between probes: the polling interval.
    void setLongestStepSecs(int secs);

    // The status line's note while the database does not answer.
    static QString downText();

    // Tests: the monotonic clock in milliseconds (empty: the system's steady clock), and a fresh view.
    static void setClockForTests(std::function<qint64()> msecs);
    void resetForTests();

signals:
    void changed(bool down);

private:
    DbHealth() = default;
    qint64 nowMs() const;
    void announce(bool down);

    mutable std::mutex m_mutex;
    bool m_down = false;
    int m_failures = 0;     // in a row, for the step
    qint64 m_downSince = 0; // when it went down, for the log
    qint64 m_nextProbe = 0; // when the next probe is due
    bool m_probing = false; // a probe is out: the others still skip
    int m_longestStepSecs = 35;
};
