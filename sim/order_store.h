#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zorusim {

// One status event of one order on the hub's feed.
struct FeedEvent {
    long long id = 0;
    long long orderId = 0;
    std::string date; // ISO 8601, UTC
    std::string status;
};

// The simulator's orders and feed. The folder holds one JSON file per order:
//   { "order_id": 5531,
//     "order": { ...the order document the hub answers for GET /v2/orders/5531... },
//     "feed": [ { "id": 8812, "date": "2024-03-05T14:30:00.000Z", "status": "CREATED" }, ... ] }
// The feed lists the events of every file, oldest first (ties by id). Thread-safe.
class OrderStore {
public:
    // Throws std::runtime_error naming the file that cannot be read. With `newest` valid, every
    // date of the folder's orders and feed events moves by one amount so that the newest feed event
    // falls on `newest`: the samples keep their order and spacing and read as recent.
    void loadFolder(const std::string& dir, const QDateTime& newest = QDateTime());

    // The first `limit` events as a JSON array (limit < 0: all).
    std::string feedJson(int limit) const;
    // The order document as JSON; false when there is no such order.
    bool orderJson(const std::string& orderId, std::string& out) const;
    bool hasOrder(const std::string& orderId) const;
    // Takes the events with these ids off the feed; returns how many were there.
    size_t commit(const std::vector<long long>& eventIds);
    size_t feedSize() const;
    size_t orderCount() const;
    // A copy of one of the loaded orders arrives as a new paid order; returns its order id.
    long long arrive();
    // The order is cancelled on the hub: a new event with `status` ("CANCELED" or
    // "CANCELLATION_REQUEST") and `date` (ISO 8601; empty: now) joins the feed, also for an order
    // whose other events were committed. Returns the event's id, 0 for an unknown order.
    long long cancel(long long orderId, const std::string& status, const std::string& date);

private:
    mutable std::mutex m_mutex;
    std::map<long long, QJsonObject> m_orders;
    std::vector<FeedEvent> m_feed;
    long long m_nextOrderId = 900000;
    long long m_nextEventId = 9000000;
    size_t m_arrivals = 0;

    void addFile(const QJsonObject& file, const std::string& name);
    static void shiftDates(std::vector<QJsonObject>& files, const QDateTime& newest);
    void sortFeed();
};

} // namespace zorusim
