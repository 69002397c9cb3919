/*
 * Keeps the day each order was printed, in memory and in a small text file. load must succeed
 * first: until then toPrint offers nothing and save refuses to write. add and remove each work on
 * a copy of the record and hand it to save, which replaces the one in memory only once the file is
 * written.
 */
#include "pos/printed_orders.h"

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

// One line per order: the day, a tab, the order id percent-encoded (an id may hold any character).
const QByteArray kSeparator("\t");

} // namespace

PrintedOrders::PrintedOrders()
{
    // Named after the settings file without its last suffix: "loja.ini" gives "loja-impressos.txt"
    // in the same folder.
    const QFileInfo ini(settingsFilePath());
    m_path = ini.dir().filePath(ini.completeBaseName() + QStringLiteral("-impressos.txt"));
}

PrintedOrders::PrintedOrders(QString path) : m_path(std::move(path))
{
}

bool PrintedOrders::load()
{
    // Cleared first, so a failed reload does not leave the previous record in use.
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
        // A tab at position 0 means no day and -1 means no tab; neither line is usable.
        const qsizetype tab = line.indexOf(kSeparator);
        if (tab <= 0)
            continue;
        const QDate day = QDate::fromString(QString::fromLatin1(line.left(tab)), Qt::ISODate);
        const QString id = QUrl::fromPercentEncoding(line.mid(tab + 1).trimmed());
        // An id found on several lines keeps its latest day, so it is not dropped too early. An id
        // not seen yet yields a null date, which sorts before any valid one.
        if (day.isValid() && !id.isEmpty())
            m_printed.insert(id, std::max(day, m_printed.value(id)));
    }
    m_loaded = true;
    return true;
}

// Also false when nothing could be loaded, so false alone does not prove that an order was never
// printed.
bool PrintedOrders::contains(const QString& orderId) const
{
    return m_printed.contains(orderId);
}

bool PrintedOrders::add(const QString& orderId, const QDate& today, QString& why)
{
    QHash<QString, QDate> records = m_printed;
    records.insert(orderId, today);
    return save(records, today, why);
}

bool PrintedOrders::remove(const QString& orderId, const QDate& today, QString& why)
{
    QHash<QString, QDate> records = m_printed;
    records.remove(orderId);
    return save(records, today, why);
}

QStringList PrintedOrders::toPrint(const QStringList& pendingOrderIds) const
{
    if (!m_loaded)
        return {};
    QStringList out;
    QSet<QString> seen;
    for (const QString& id : pendingOrderIds) {
        if (id.isEmpty() || m_printed.contains(id) || seen.contains(id))
            continue;
        seen.insert(id);
        out << id;
    }
    return out;
}

bool PrintedOrders::save(const QHash<QString, QDate>& records, const QDate& today, QString& why)
{
    if (!m_loaded) {
        why = QStringLiteral("o arquivo não pôde ser lido");
        return false;
    }
    QHash<QString, QDate> kept;
    QList<QPair<QDate, QString>> lines;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        // An order printed exactly 30 days ago stays and one of 31 days goes. A day later than
        // today gives a negative count and stays.
        if (it.value().daysTo(today) > kKeptDays)
            continue;
        kept.insert(it.key(), it.value());
        lines.append({it.value(), it.key()});
    }
    // QHash has no stable order; sorting by day and then id makes equal records give equal files.
    std::sort(lines.begin(), lines.end());
    QByteArray bytes;
    for (const auto& [day, id] : lines)
        bytes += day.toString(Qt::ISODate).toLatin1() + kSeparator + QUrl::toPercentEncoding(id) + '\n';
    if (!writeDurably(m_path, bytes, why))
        return false;
    m_printed = std::move(kept);
    return true;
}

} // namespace pos
