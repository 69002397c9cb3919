/*
 * Holds one record per order id in a hash and mirrors it to a text file that is rewritten whole on
 * every change. A successful load has to come first: until then nothing is offered for printing
 * and saving is refused. Each change is made on a copy of the hash and handed to save, which drops
 * old records, writes the file and only then puts the copy in place of the hash. Queries read the
 * hash alone and never touch the disk.
 */
#include "pharmacy/printed_orders.h"

#include "common/durable_file.h"
#include "common/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <algorithm>

namespace pos {

namespace {

// One line per order: the moment, a tab, the order id percent-encoded (an id may hold any
// character), then, for records of this version, a tab, the counter's name percent-encoded and a
// tab with "L" for a printout not yet shared with the pharmacy's table. Older files hold only the
// day and the id.
const QByteArray kSeparator("\t");

// Ten characters are a bare day, taken as its midnight; any other length must be a full ISO date
// and time. Text that does not parse gives an invalid moment, which makes load skip the line.
QDateTime readMoment(const QByteArray& field)
{
    const QString text = QString::fromLatin1(field);
    if (text.size() == 10) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        return day.isValid() ? QDateTime(day, QTime(0, 0)) : QDateTime();
    }
    return QDateTime::fromString(text, Qt::ISODate);
}

} // namespace

PrintedOrders::PrintedOrders()
{
    const QFileInfo ini(settingsFilePath());
    // Only the last extension is cut: "loja.v2.ini" gives "loja.v2-impressos.txt".
    m_path = ini.dir().filePath(ini.completeBaseName() + QStringLiteral("-impressos.txt"));
}

PrintedOrders::PrintedOrders(QString path) : m_path(std::move(path))
{
}

bool PrintedOrders::load()
{
    // Reset before the first read, so that either early failure below leaves the object refusing
    // to print or save.
    m_loaded = false;
    m_printed.clear();
    QFile f(m_path);
    if (!f.exists()) {
        m_loaded = true;
        return true;
    }
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    // A line that cannot be read is skipped: the others still keep their orders from printing twice.
    for (const QByteArray& line : bytes.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split('\t');
        if (fields.size() < 2)
            continue;
        Printout p;
        p.moment = readMoment(fields[0]);
        const QString id = QUrl::fromPercentEncoding(fields[1]);
        if (!p.moment.isValid() || id.isEmpty())
            continue;
        if (fields.size() > 2)
            p.station = QUrl::fromPercentEncoding(fields[2]);
        // Lines with fewer than four fields count as shared.
        p.unshared = fields.size() > 3 && fields[3] == "L";
        // When an id appears on several lines the latest moment wins; on equal moments the first
        // line stays.
        const auto it = m_printed.constFind(id);
        if (it == m_printed.cend() || it->moment < p.moment)
            m_printed.insert(id, p);
    }
    m_loaded = true;
    return true;
}

bool PrintedOrders::contains(const QString& orderId) const
{
    return m_printed.contains(orderId);
}

bool PrintedOrders::find(const QString& orderId, Printout& out) const
{
    const auto it = m_printed.constFind(orderId);
    if (it == m_printed.cend())
        return false;
    out = *it;
    return true;
}

bool PrintedOrders::add(const QString& orderId, const QDate& today, QString& why)
{
    // Midnight of the day, no station and not unshared, so unshared() never lists this record.
    return add(orderId, Printout{QDateTime(today, QTime(0, 0)), QString(), false}, why);
}

bool PrintedOrders::add(const QString& orderId, const Printout& record, QString& why)
{
    QHash<QString, Printout> records = m_printed;
    // Replaces a record the order already has, unlike the bulk add. The record's own day, not the
    // current one, then decides which old records go.
    records.insert(orderId, record);
    return save(records, record.moment.date(), why);
}

bool PrintedOrders::add(const QHash<QString, Printout>& added, const QDate& today, QString& why)
{
    QHash<QString, Printout> records = m_printed;
    bool changed = false;
    for (auto it = added.cbegin(); it != added.cend(); ++it) {
        if (records.contains(it.key()))
            continue;
        records.insert(it.key(), it.value());
        changed = true;
    }
    return !changed || save(records, today, why);
}

bool PrintedOrders::remove(const QString& orderId, const QDate& today, QString& why)
{
    QHash<QString, Printout> records = m_printed;
    records.remove(orderId);
    return save(records, today, why);
}

bool PrintedOrders::markShared(const QStringList& orderIds, const QDate& today, QString& why)
{
    QHash<QString, Printout> records = m_printed;
    bool changed = false;
    for (const QString& id : orderIds) {
        auto it = records.find(id);
        // Unknown ids and records already shared change nothing, and without a change the file is
        // not rewritten.
        if (it != records.end() && it->unshared) {
            it->unshared = false;
            changed = true;
        }
    }
    return !changed || save(records, today, why);
}

QList<QPair<QString, QDateTime>> PrintedOrders::unshared(int most) const
{
    // The moment comes first in the pair so that sorting goes by time, with the id breaking ties.
    // With 25 unshared records and `most` at 20, the 20 oldest are returned.
    QList<QPair<QDateTime, QString>> found;
    for (auto it = m_printed.cbegin(); it != m_printed.cend(); ++it)
        if (it->unshared)
            found.append({it->moment, it.key()});
    std::sort(found.begin(), found.end());
    QList<QPair<QString, QDateTime>> out;
    for (const auto& [moment, id] : found) {
        if (out.size() >= most)
            break;
        out.append({id, moment});
    }
    return out;
}

QStringList PrintedOrders::toPrint(const QStringList& pendingOrderIds) const
{
    if (!m_loaded)
        return {};
    QStringList out;
    QSet<QString> seen;
    for (const QString& id : pendingOrderIds) {
        // Pending A, B, A with B already recorded gives just A.
        if (id.isEmpty() || m_printed.contains(id) || seen.contains(id))
            continue;
        seen.insert(id);
        out << id;
    }
    return out;
}

bool PrintedOrders::save(const QHash<QString, Printout>& records, const QDate& today, QString& why)
{
    // After a failed load the hash is empty, so writing it would wipe every record still in the
    // file.
    if (!m_loaded) {
        why = QStringLiteral("o arquivo não pôde ser lido");
        return false;
    }
    QHash<QString, Printout> kept;
    QList<QPair<QDateTime, QString>> lines;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        // A record exactly 30 days old stays and one of 31 days goes; a moment after `today` gives
        // a negative count and stays.
        if (it->moment.date().daysTo(today) > kKeptDays)
            continue;
        kept.insert(it.key(), it.value());
        lines.append({it->moment, it.key()});
    }
    std::sort(lines.begin(), lines.end());
    QByteArray bytes;
    for (const auto& [moment, id] : lines) {
        const Printout& p = kept[id];
        // Percent-encoding escapes tabs and line breaks inside ids and names, so load can split on
        // them. The ISO format drops milliseconds, so a reloaded moment is in whole seconds.
        bytes += moment.toString(Qt::ISODate).toLatin1() + kSeparator + QUrl::toPercentEncoding(id) +
                 kSeparator + QUrl::toPercentEncoding(p.station) + kSeparator + (p.unshared ? "L" : "-") +
                 '\n';
    }
    if (!writeDurably(m_path, bytes, why))
        return false;
    m_printed = std::move(kept);
    return true;
}

} // namespace pos
