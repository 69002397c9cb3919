#include "pos/journal_lane.h"

#include "common/errors.h"
#include "common/wait.h"
#include "data/fb_connection.h"
#include "data/fb_library.h"
#include "data/unt_DM.h"
#include "hub/ZoruUNT.h"
#include "hub/hub_http.h"
#include "pos/commit_deadline.h"
#include "pos/journal.h"
#include "pos/pos_writer.h"

#include <QFile>
#include <QTimer>
#include <condition_variable>

namespace pos {

namespace {

std::mutex g_turnMutex;
std::condition_variable g_turnFree;
bool g_turnTaken = false;

bool tryTakeTurn()
{
    std::lock_guard lock(g_turnMutex);
    if (g_turnTaken)
        return false;
    g_turnTaken = true;
    return true;
}

// How long the round waits for the operator's hand-off under way (itself bounded by its deadline
// and its statements'); past it the round is left to the next refresh.
constexpr int kRoundWaitsForHandOffMs = kHandOffDeadlineMs + 30000;

} // namespace

JournalTurn JournalTurn::take(int boundMs)
{
    std::unique_lock lock(g_turnMutex);
    if (!g_turnFree.wait_for(lock, std::chrono::milliseconds(boundMs), [] { return !g_turnTaken; }))
        return JournalTurn(false);
    g_turnTaken = true;
    return JournalTurn(true);
}

JournalTurn JournalTurn::takeWaiting(const QDeadlineTimer& deadline)
{
    if (tryTakeTurn())
        return JournalTurn(true);
    // The round ends on its lane, and its hub commits need this thread's loop meanwhile: looked at
    // again every few frames inside one wait, so the busy cursor shows as for any long wait.
    bool got = false;
    QTimer poll;
    poll.setInterval(25);
    waitForSignal(
        [&](const std::function<void()>& done) {
            QObject::connect(&poll, &QTimer::timeout, &poll, [&got, &poll, deadline, done] {
                if (!poll.isActive())
                    return;
                got = tryTakeTurn();
                if (got || deadline.hasExpired()) {
                    poll.stop();
                    done();
                }
            });
            poll.start();
        },
        int(std::max<qint64>(deadline.remainingTime(), 0)) + 1000);
    poll.stop();
    return JournalTurn(got);
}

JournalTurn::JournalTurn(JournalTurn&& other) noexcept : m_held(std::exchange(other.m_held, false))
{
}

JournalTurn::~JournalTurn()
{
    if (!m_held)
        return;
    {
        std::lock_guard lock(g_turnMutex);
        g_turnTaken = false;
    }
    g_turnFree.notify_all();
}

bool JournalTurn::taken()
{
    std::lock_guard lock(g_turnMutex);
    return g_turnTaken;
}

QString roundUnderWayText(const QString& orderId)
{
    return QStringLiteral("NADA FOI FEITO COM O PEDIDO Nº %1 AGORA:\rOS PEDIDOS GUARDADOS NESTA ESTAÇÃO "
                          "ESTÃO\rSENDO GRAVADOS NO PDV NESTE MOMENTO.\rELE CONTINUA ONDE ESTAVA; "
                          "TENTE DE NOVO EM INSTANTES!!!")
        .arg(orderId);
}

JournalLane::~JournalLane()
{
    stop(2000);
}

void JournalLane::resolve(QObject* context, ResolutionRound round, std::function<void(ResolutionReport)> done)
{
    struct Ended {
        ResolutionReport report;
        std::function<void(ResolutionReport)> done;
    };
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return;
        // One round, one report: the latest feed, and the start-up's insistence if either had it.
        m_done = std::move(done);
        const bool waiting = m_next.has_value();
        if (waiting)
            round.always = round.always || m_next->always;
        m_next = std::move(round);
        if (waiting)
            return;
    }
    // The commit's bound is read here, on the window's thread, where a test sets it.
    const int commitBoundMs = hubhttp::deadlineMs() + 5000;
    m_lane.post<Ended>(
        context,
        [this, commitBoundMs] {
            Ended out;
            ResolutionRound now;
            {
                std::lock_guard lock(m_mutex);
                now = std::move(*m_next);
                m_next.reset();
                out.done = std::exchange(m_done, {});
            }
            out.report = runRound(now, commitBoundMs);
            out.report.always = now.always;
            return out;
        },
        [](Ended ended) {
            if (ended.done)
                ended.done(ended.report);
        });
}

ResolutionReport JournalLane::runRound(const ResolutionRound& round, int commitBoundMs)
{
    ResolutionReport report;
    Journal journal;
    // Cheap enough for every refresh: a look at one folder, the round's only work when it is empty.
    if (journal.count() == 0 && !QFile::exists(legacyRecoveryFile()))
        return report;
    // The operator's hand-off goes first; the round waits for it alone.
    const JournalTurn turn = JournalTurn::take(kRoundWaitsForHandOffMs);
    if (!turn.held() || m_lane.stopping())
        return report;
    report.ran = true;
    const QDeadlineTimer deadline(kResolutionDeadlineMs);
    // A connection of its own, fresh for each round: the last one may have died with the fault that
    // left these orders waiting. While the database is down it waits for the next probe instead of
    // paying the attach's time-out at every refresh; the round at start-up always tries.
    FbConnection connection;
    if (!dm::openSuiteDatabase(connection, round.always ? dm::OpenFor::Operator : dm::OpenFor::Background)) {
        report.noDatabase = fbClientLastProblem();
        if (report.noDatabase.isEmpty())
            report.noDatabase = QStringLiteral("O BANCO DE DADOS DO PDV NÃO PÔDE SER ABERTO.");
        report.result.left = journal.count();
        return report;
    }
    try {
        PosWriter writer(connection, round.station);
        report.result = resolvePending(
            writer, journal,
            commitBefore(commitFromLane(round.production, commitBoundMs), deadline, kResolutionDeadlineMs),
            round.feed);
    } catch (const ZoruError& e) {
        report.noDatabase = e.text();
        report.result.left = journal.count();
    }
    return report;
}

HubCommit JournalLane::commitFromLane(bool production, int boundMs)
{
    return [this, production, boundMs](const JournalEntry& e) {
        CommitResult r;
        const std::optional<CommitAnswer> answer = m_lane.askWindowThread<CommitAnswer>(
            [production, zoruId = e.zoruId, orderId = e.orderId()](std::function<void(CommitAnswer)> finish) {
                if (!HubClient) {
                    CommitAnswer none;
                    none.notSent = true;
                    none.error = QStringLiteral("O PROGRAMA ESTÁ SENDO FECHADO; A ZORU NÃO FOI AVISADA.");
                    finish(std::move(none));
                    return;
                }
                HubClient->startCommitFeed(production, zoruId, orderId, std::move(finish));
            },
            boundMs);
        if (!answer) {
            // Cut short (the bound, or the program closing): it may have reached the hub.
            r.kind = CommitResult::Kind::MaybeSent;
            r.error = QStringLiteral("A ZORU NÃO RESPONDEU A TEMPO.");
            return r;
        }
        if (!answer->error.isEmpty()) {
            r.kind = answer->notSent ? CommitResult::Kind::NotSent : CommitResult::Kind::MaybeSent;
            r.error = answer->error;
            return r;
        }
        r.status = answer->status;
        return r;
    };
}

void JournalLane::stop(int boundMs)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return;
        m_stopped = true;
    }
    // A round still waiting on a server that does not answer past the bound is cut loose.
    m_lane.stop(boundMs, [] {
        fbShutdownConnections();
        endWorkerWaits();
    });
}

} // namespace pos
