#include "common/busy.h"
#include "common/errors.h"
#include "common/wait.h"
#include "hub/ZoruUNT.h"
#include "hub/hub_http.h"
#include "hub/hub_rules.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <memory>

// Several order reads at once over the manager's kept-alive connections: the list rebuild with
// the details setting on would otherwise wait for one order after another.

namespace {

// HTTP/1.1 carries one request per connection, and Qt keeps 6 connections per host.
constexpr int kReadsAtOnceHttp1 = 6;
// An HTTP/2 connection carries them all at once; beyond what the server announces, Qt itself holds
// the rest back until a stream is free. Our own cap keeps a long feed from flooding the hub.
constexpr int kReadsAtOnceHttp2 = 32;

std::atomic<int> g_batchDeadlineMs{60000};

// One batch in flight. Shared with every request's answer, which may come after the batch has
// ended (its deadline passed): such an answer then finds it closed and does nothing.
struct Batch : std::enable_shared_from_this<Batch> {
    std::vector<OrderRead> result;
    // Each read's request while it is out, for interrupt().
    std::vector<QPointer<QNetworkReply>> replies;
    QString token;
    size_t width = kReadsAtOnceHttp1;
    size_t next = 0, finished = 0, inFlight = 0;
    bool closed = false;
    std::function<void(std::vector<OrderRead>)> onEnd;
    int deadlineMs = 0;

    void record(size_t i, const hubhttp::Outcome& out)
    {
        replies[i].clear();
        if (closed)
            return;
        --inFlight;
        if (out.http2)
            width = kReadsAtOnceHttp2;
        OrderRead& r = result[i];
        r.error = hubrules::failureText(out, r.url);
        if (!r.failed()) {
            r.status = out.status;
            r.json = out.json;
        }
        if (++finished == result.size())
            end();
        else
            launch();
    }

    // Each finished read starts the next ones, so at most `width` are in flight.
    void launch()
    {
        while (!closed && next < result.size() && inFlight < width) {
            const size_t i = next++;
            ++inFlight;
            try {
                refuseDotOrderId(result[i].orderId, result[i].url);
                std::weak_ptr<Batch> self = weak_from_this();
                replies[i] = hubhttp::start(QByteArrayLiteral("GET"), result[i].url, token, nullptr,
                                            [self, i](const hubhttp::Outcome& out) {
                                                if (auto b = self.lock())
                                                    b->record(i, out);
                                            });
            } catch (const HubError& e) {
                hubhttp::Outcome failed;
                failed.error = e.text();
                record(i, failed);
            }
        }
    }

    // The batch's total deadline: what has not come shows as an order that could not be read.
    void expire()
    {
        if (closed)
            return;
        const QString text = QStringLiteral("A ZORU NÃO RESPONDEU EM %1 SEGUNDOS.").arg(deadlineMs / 1000);
        for (OrderRead& r : result)
            if (!r.failed() && r.status == 0)
                r.error = text;
        end();
    }

    // The client is going: the requests still out are cancelled and freed now (their answers
    // would have nothing to come back to, and the event loop that frees replies may have ended),
    // and the batch ends, what has not come as failed.
    void interrupt()
    {
        if (closed)
            return;
        for (QPointer<QNetworkReply>& reply : replies)
            if (QNetworkReply* out = std::exchange(reply, nullptr))
                hubhttp::cancel(out);
        for (OrderRead& r : result)
            if (!r.failed() && r.status == 0)
                r.error = hubhttp::interruptedText(r.url);
        end();
    }

    void end()
    {
        if (closed)
            return;
        closed = true;
        // Keeps the batch alive through the callback, which may drop the last outside reference.
        auto keep = shared_from_this();
        if (onEnd)
            std::exchange(onEnd, {})(std::move(result));
    }
};

} // namespace

// The batches this client started and that may still be in flight.
struct TZoru::Batches {
    std::vector<std::weak_ptr<Batch>> started;
    // The commits of startCommitFeed still out (a reply frees itself once it has ended).
    std::vector<QPointer<QNetworkReply>> commits;
};

TZoru::TZoru() : m_batches(std::make_unique<Batches>())
{
}

TZoru::~TZoru()
{
    // Taken out first: an ended batch's callback may start reads of its own.
    while (!m_batches->started.empty()) {
        const std::vector<std::weak_ptr<Batch>> batches = std::exchange(m_batches->started, {});
        for (const std::weak_ptr<Batch>& weak : batches)
            if (const std::shared_ptr<Batch> b = weak.lock())
                b->interrupt();
    }
    // Their callers (the journal's lane) have stopped waiting: the requests go with the client.
    for (QPointer<QNetworkReply>& reply : m_batches->commits)
        if (QNetworkReply* out = std::exchange(reply, nullptr))
            hubhttp::cancel(out);
}

void TZoru::setBatchDeadlineMs(int ms)
{
    g_batchDeadlineMs.store(ms);
}

int TZoru::batchDeadlineMs()
{
    return g_batchDeadlineMs.load();
}

void TZoru::startOrderReads(bool Return, const QStringList& orderIds,
                            std::function<void(std::vector<OrderRead>)> onEnd)
{
    auto batch = std::make_shared<Batch>();
    batch->token = hubrules::accessKey(Return);
    batch->result.resize(size_t(orderIds.size()));
    batch->replies.resize(size_t(orderIds.size()));
    for (qsizetype i = 0; i < orderIds.size(); ++i) {
        OrderRead& r = batch->result[size_t(i)];
        r.orderId = orderIds[i];
        r.production = Return;
        r.url = hubrules::orderUrl(Return, orderIds[i]);
    }
    batch->onEnd = std::move(onEnd);
    try {
        hubhttp::checkToken(batch->token);
    } catch (const HubError& e) {
        for (OrderRead& r : batch->result)
            r.error = e.text();
        batch->end();
        return;
    }
    if (batch->result.empty()) {
        batch->end();
        return;
    }
    // What the last answer from this hub came over sets how many start at once; an answer of this
    // batch over HTTP/2 widens it.
    batch->width = hubhttp::multiplexed(batch->result.front().url) ? kReadsAtOnceHttp2 : kReadsAtOnceHttp1;
    batch->deadlineMs = g_batchDeadlineMs.load();
    std::weak_ptr<Batch> weak = batch;
    QTimer::singleShot(batch->deadlineMs, [weak] {
        if (auto b = weak.lock())
            b->expire();
    });
    // Held by its requests' answers and its own deadline until it ends.
    auto holder = std::make_shared<std::shared_ptr<Batch>>(batch);
    batch->onEnd = [holder, user = std::move(batch->onEnd)](std::vector<OrderRead> r) mutable {
        auto keepUser = std::move(user);
        holder->reset();
        if (keepUser)
            keepUser(std::move(r));
    };
    std::vector<std::weak_ptr<Batch>>& started = m_batches->started;
    std::erase_if(started, [](const std::weak_ptr<Batch>& b) { return b.expired(); });
    started.push_back(batch);
    batch->launch();
}

std::vector<OrderRead> TZoru::readOrders(bool Return, const QStringList& orderIds)
{
    // The batch is one operation: single operations stay out while it runs.
    hubhttp::Turn turn;
    hubhttp::checkToken(hubrules::accessKey(Return));
    if (orderIds.isEmpty())
        return {};
    BusyGuard busy;
    auto out = std::make_shared<std::vector<OrderRead>>();
    // Bounded by the batch's own deadline; a late end finds only the shared result.
    waitForSignal([&](const std::function<void()>& finish) {
        startOrderReads(Return, orderIds, [out, finish](std::vector<OrderRead> r) {
            *out = std::move(r);
            finish();
        });
    });
    return std::move(*out);
}

void TZoru::applyOrderRead(const OrderRead& orderRead, TRetornos& ret)
{
    hubhttp::Turn turn;
    OrderIdAtual = orderRead.orderId;
    ret.url = orderRead.url;
    TokenAtual = hubrules::accessKey(orderRead.production);
    JsonRetorno.clear();
    if (orderRead.failed())
        throw HubError(orderRead.error);
    ret.cod_retorno = orderRead.status;
    JsonRetorno = orderRead.json;
}

void TZoru::startCommitFeed(bool Return, const QString& zoruId, const QString& orderId,
                            std::function<void(CommitAnswer)> onEnd)
{
    const QString url = hubrules::feedCommitUrl(Return);
    const QString token = hubrules::accessKey(Return);
    try {
        hubhttp::checkToken(token);
    } catch (const HubError& e) {
        CommitAnswer refused;
        refused.error = e.text();
        refused.notSent = true;
        onEnd(std::move(refused));
        return;
    }
    const QByteArray body = zorubody::commit(zoruId, orderId).toUtf8();
    std::erase_if(m_batches->commits, [](const QPointer<QNetworkReply>& r) { return r.isNull(); });
    m_batches->commits.emplace_back() =
        hubhttp::start(QByteArrayLiteral("PUT"), url, token, &body,
                       [url, onEnd = std::move(onEnd)](const hubhttp::Outcome& out) {
                           // Sorted as putCommitFeed raises: a status of 500 or above may have acted.
                           CommitAnswer a;
                           a.error = hubrules::failureText(out, url, false);
                           if (a.error.isEmpty())
                               a.status = out.status;
                           else
                               a.notSent = !out.answered() && out.notSent;
                           onEnd(std::move(a));
                       });
}
