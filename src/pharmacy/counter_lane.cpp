#include "pharmacy/counter_lane.h"

#include "common/wait.h"
#include "data/fb_library.h"

namespace pos {

CounterLane::CounterLane(std::function<CounterPorts(CounterLane&)> makePorts, QString localFile)
    : m_counter(std::make_unique<PharmacyCounter>(makePorts(*this), std::move(localFile)))
{
}

CounterLane::~CounterLane()
{
    stop(3000);
}

void CounterLane::runRound(QObject* context, RefreshFacts facts, std::function<void(RoundOutcome)> done)
{
    bool queued = false;
    {
        std::lock_guard lock(m_roundMutex);
        queued = m_roundFacts.has_value();
        m_roundFacts = std::move(facts);
        m_roundContext = context;
        m_roundListeners.push_back(std::move(done));
    }
    // One round waits at most: it takes the latest facts when it starts.
    if (queued)
        return;
    m_lane.post<int>(
        context,
        [this] {
            // The facts and the listeners of every refresh that asked since the last round began.
            std::optional<RefreshFacts> f;
            std::vector<std::function<void(RoundOutcome)>> listeners;
            QPointer<QObject> context;
            {
                std::lock_guard lock(m_roundMutex);
                f = std::exchange(m_roundFacts, std::nullopt);
                listeners.swap(m_roundListeners);
                context = m_roundContext;
            }
            auto outcome = std::make_shared<RoundOutcome>(m_counter->run(*f));
            // Each listener once, on the window's thread; the first carries the messages.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [context, listeners, outcome] {
                if (!context)
                    return;
                for (size_t i = 0; i < listeners.size(); ++i) {
                    RoundOutcome o = *outcome;
                    if (i > 0)
                        o.messages.clear();
                    listeners[i](std::move(o));
                }
            });
            return 0;
        },
        [](int) {});
}

void CounterLane::lateCancellations(QObject* context, std::vector<FeedCancellation> candidates,
                                    QString station, int intervalSecs, QSet<QString> shownHere,
                                    std::function<void(std::optional<LateDecision>)> done)
{
    m_lane.post<std::optional<LateDecision>>(
        context,
        [this, candidates, station, intervalSecs, shownHere] {
            return m_counter->lateCancellations(candidates, station, intervalSecs, shownHere);
        },
        std::move(done));
}

void CounterLane::orderOpened(QObject* context, QString station, QString orderId,
                              std::function<void(Opened)> done)
{
    m_lane.post<Opened>(
        context,
        [this, station, orderId] {
            Opened o;
            o.watchLine = m_counter->orderOpened(station, orderId);
            PrintedIn before;
            if (m_counter->printedInPharmacy(orderId, before))
                o.printedBefore = before;
            return o;
        },
        std::move(done));
}

void CounterLane::stop(int boundMs)
{
    if (m_stopped)
        return;
    m_stopped = true;
    // The counter closes its attachment on the lane, as the last job there. A job still waiting on
    // a server that does not answer (or on a printer) past the bound is cut loose: the client's
    // connections shut down, the lane's waits ended.
    const bool inTime = m_lane.stop(
        boundMs,
        [] {
            fbShutdownConnections();
            endWorkerWaits();
        },
        [this] { m_counter.reset(); });
    if (!inTime)
        m_counter.reset();
}

} // namespace pos
