#pragma once

#include "common/background.h"
#include "pos/handoff.h"

#include <QDeadlineTimer>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// The journal's resolution, run on a lane of its own so that no refresh holds the operator's input
// while kept orders go to the point of sale: its own connection to the database, the hub's commits
// asked of the window's thread without the busy guard. Rounds asked for while one waits to start
// collapse into one, with the latest refresh's feed.
namespace pos {

// One worker on the journal and the point of sale at a time in this program: the resolution's round
// on its lane, the operator's hand-off and "send again" on the window's thread. The holder releases
// it when it goes.
class JournalTurn {
public:
    // On a lane: waits at most `boundMs`.
    static JournalTurn take(int boundMs);
    // On the window's thread, for the operator's own operation: waits for the round under way
    // without freezing (the window paints, the round's hub commits go on), at most until `deadline`.
    static JournalTurn takeWaiting(const QDeadlineTimer& deadline);
    JournalTurn(JournalTurn&& other) noexcept;
    JournalTurn& operator=(JournalTurn&&) = delete;
    JournalTurn(const JournalTurn&) = delete;
    ~JournalTurn();
    bool held() const { return m_held; }
    // Anybody holds it (tests).
    static bool taken();

private:
    explicit JournalTurn(bool held) : m_held(held) {}
    bool m_held = false;
};

// How long the operator's own operation on the journal waits for a round under way.
inline constexpr int kJournalTurnWaitMs = 30000;

// The operator's text for a hand-off that found a round still on the journal past its bound.
QString roundUnderWayText(const QString& orderId);

struct ResolutionRound {
    bool always = false; // the operator's (start-up) round: tries the database even while it is down
    FeedView feed;
    bool production = false;
    QString station;
};

struct ResolutionReport {
    ResolutionResult result;
    QString noDatabase;  // why the database could not be used, when it could not
    bool ran = false;    // false: nothing waited, or the round gave way to the operator's hand-off
    bool always = false; // the round was the operator's (start-up) one
};

class JournalLane {
public:
    JournalLane() = default;
    ~JournalLane();
    JournalLane(const JournalLane&) = delete;
    JournalLane& operator=(const JournalLane&) = delete;

    // Resolves the journal on the lane; `done` gets the report on `context`'s thread unless
    // `context` is gone by then. A round asked for while another waits to start takes its place
    // (the latest feed; told once, to the latest `done`).
    void resolve(QObject* context, ResolutionRound round, std::function<void(ResolutionReport)> done);
    bool busy() const { return m_lane.pending() > 0; }
    // Ends the lane: waits at most `boundMs` for the round under way, then cuts the database's
    // connections off so that it ends.
    void stop(int boundMs);

private:
    ResolutionReport runRound(const ResolutionRound& round, int commitBoundMs);
    HubCommit commitFromLane(bool production, int boundMs);

    BackgroundLane m_lane;
    std::mutex m_mutex;
    std::optional<ResolutionRound> m_next;
    std::function<void(ResolutionReport)> m_done;
    bool m_stopped = false;
};

} // namespace pos
