#pragma once

#include "common/background.h"
#include "pharmacy/pharmacy_counter.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

// This counter's work with the pharmacy's tables, run on a lane of its own so that no refresh ever
// holds the operator's input for it: the round (heartbeat, claims, printouts), the cancellation
// check and the record of an opened order run there one after another, and each one's outcome comes
// back to the window's thread. Rounds asked for while one runs collapse into one, with the latest
// refresh's facts. The counter is touched on the lane only, and freed there.
namespace pos {

class CounterLane {
public:
    // The ports are called on the lane: a port that needs the window's thread (the hub's reads) goes
    // there through askWindowThread.
    explicit CounterLane(std::function<CounterPorts(CounterLane&)> makePorts, QString localFile = QString());
    ~CounterLane();
    CounterLane(const CounterLane&) = delete;
    CounterLane& operator=(const CounterLane&) = delete;

    void runRound(QObject* context, RefreshFacts facts, std::function<void(RoundOutcome)> done);
    void lateCancellations(QObject* context, std::vector<FeedCancellation> candidates, QString station,
                           int intervalSecs, QSet<QString> shownHere,
                           std::function<void(std::optional<LateDecision>)> done);
    // Any other work with the counter (a printout by hand, an acknowledgement), on the lane after
    // what is queued; `done` gets its result on the window's thread.
    template <typename R>
    void post(QObject* context, std::function<R(PharmacyCounter&)> work, std::function<void(R)> done)
    {
        PharmacyCounter* counter = m_counter.get();
        m_lane.post<R>(
            context, [counter, work = std::move(work)] { return work(*counter); }, std::move(done));
    }
    // The record of the load and, for "Imprimir Pedido", where the order was printed before.
    struct Opened {
        QString watchLine;
        std::optional<PrintedIn> printedBefore;
    };
    void orderOpened(QObject* context, QString station, QString orderId, std::function<void(Opened)> done);

    template <typename R>
    std::optional<R> askWindowThread(std::function<void(std::function<void(R)>)> start, int boundMs)
    {
        return m_lane.askWindowThread<R>(std::move(start), boundMs);
    }
    bool busy() const { return m_lane.pending() > 0; }

    // Ends the lane: waits at most `boundMs` for the job under way, then cuts the database's
    // connections off (the provider's shutdown) so that it ends, and frees the counter.
    void stop(int boundMs);

private:
    BackgroundLane m_lane;
    std::unique_ptr<PharmacyCounter> m_counter;
    // The round waiting to start, with the latest facts (guarded: set on the window's thread, taken
    // on the lane).
    std::mutex m_roundMutex;
    std::optional<RefreshFacts> m_roundFacts;
    std::vector<std::function<void(RoundOutcome)>> m_roundListeners;
    QPointer<QObject> m_roundContext;
    bool m_stopped = false;
};

} // namespace pos
