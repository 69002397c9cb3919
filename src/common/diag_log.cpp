#include "common/diag_log.h"

#include "common/clock.h"
#include "common/durable_file.h"
#include "common/owner_only.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace diaglog {

namespace {

// Events waiting for the disk beyond this are dropped (and counted): a stalled share must not
// fill the memory.
constexpr size_t kMaxQueued = 20000;
// Room kept at the end of a day's file for the line that says the bound was reached.
constexpr qint64 kCapLineRoom = 256;

#ifdef Q_OS_WIN
bool appendOwnerOnly(const QString& path, const QByteArray& bytes)
{
    OwnerOnlyAttributes ownerOnly(false);
    if (!ownerOnly.get())
        return false;
    // Shared for reading, so a technician can open the day's file while the program runs.
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    HANDLE h =
        ::CreateFileW(name.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      ownerOnly.get(), OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD n = 0;
    const bool ok =
        ::WriteFile(h, bytes.constData(), DWORD(bytes.size()), &n, nullptr) && n == DWORD(bytes.size());
    ::CloseHandle(h);
    return ok;
}
#else
bool appendOwnerOnly(const QString& path, const QByteArray& bytes)
{
    // Created 0600 in the same call, so no other user can open it in between.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const bool ok = writeAllToFd(fd, bytes);
    ::close(fd);
    return ok;
}
#endif

struct Line {
    QDateTime at;
    QByteArray text;
};

// What the program's threads share with the writer. Held by the writer too, so a writer left
// behind on a hung disk at the end never reads freed memory.
struct Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable progress;
    std::deque<Line> queue;
    QString folder;
    QString stem;
    QString station;
    qint64 maxBytes = kMaxBytesPerDay;
    quint64 queued = 0;
    quint64 written = 0;
    quint64 dropped = 0;
    bool stopping = false;
    bool finished = false;
};

std::mutex g_mutex; // guards g_shared
std::shared_ptr<Shared> g_shared;
qint64 g_maxBytesForTests = 0;

QString stemOf(const QString& settingsFile)
{
    return QFileInfo(settingsFile).completeBaseName();
}

QByteArray lineText(const QDateTime& at, const QString& station, const QString& subject, QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" | "));
    text.replace(QLatin1Char('\r'), QLatin1String(" | "));
    text.replace(QLatin1Char('\n'), QLatin1String(" | "));
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    }
    // CRLF: the technician reads it in Notepad.
    return (at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char(' ') + station +
            QLatin1Char(' ') + subject + QLatin1String(": ") + text + QLatin1String("\r\n"))
        .toUtf8();
}

// Removes the files of days older than the kept ones; only files named as ours are touched.
void pruneOldDays(const QString& folder, const QString& stem, const QDate& today)
{
    static const QRegularExpression dated(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})\\.log$"));
    const QDate oldestKept = today.addDays(-(kKeptDays - 1));
    const QString prefix = stem + QLatin1Char('-');
    const QStringList names = QDir(folder).entryList({prefix + QStringLiteral("*.log")}, QDir::Files);
    for (const QString& name : names) {
        const QRegularExpressionMatch m = dated.match(name.mid(prefix.size()));
        if (!m.hasMatch())
            continue;
        const QDate day = QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid() && day < oldestKept)
            QFile::remove(QDir(folder).filePath(name));
    }
}

const QString kCapText = QStringLiteral("do dia atingido; os eventos seguintes deste dia não são gravados");

// A run earlier today reached the day's bound: a restart does not start it over.
bool endsWithCapLine(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || (f.size() > kCapLineRoom && !f.seek(f.size() - kCapLineRoom)))
        return false;
    return QString::fromUtf8(f.readAll()).trimmed().endsWith(kCapText);
}

// The writer's view of the day's file it appends to.
class DayFile {
public:
    DayFile(QString folder, QString stem, qint64 maxBytes)
        : m_folder(std::move(folder)), m_stem(std::move(stem)), m_maxBytes(maxBytes)
    {
    }

    // The station on the writer's own lines.
    void setStation(const QString& station) { m_station = station; }

    void add(const Line& line)
    {
        if (line.at.date() != m_day)
            switchTo(line.at.date());
        if (m_full)
            return;
        if (m_bytes + m_pending.size() + line.text.size() > m_maxBytes - kCapLineRoom) {
            m_pending += lineText(line.at, m_station, QStringLiteral("log"),
                                  QStringLiteral("limite de %1 KB ").arg(m_maxBytes / 1024) + kCapText);
            m_full = true;
            return;
        }
        m_pending += line.text;
    }

    void flush()
    {
        if (m_pending.isEmpty())
            return;
        if (appendOwnerOnly(m_path, m_pending))
            m_bytes += m_pending.size();
        m_pending.clear();
    }

private:
    void switchTo(const QDate& day)
    {
        flush();
        m_day = day;
        m_path = QDir(m_folder).filePath(m_stem + QLatin1Char('-') +
                                         day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log"));
        const QFileInfo existing(m_path);
        m_bytes = existing.exists() ? existing.size() : 0;
        m_full = m_bytes > m_maxBytes - kCapLineRoom || endsWithCapLine(m_path);
        // A file given wider rights since (a copy, a technician) is made the user's alone again.
        QString why;
        if (existing.exists())
            restrictToOwner(m_path, why);
        pruneOldDays(m_folder, m_stem, day);
    }

    QString m_folder;
    QString m_stem;
    QString m_station;
    qint64 m_maxBytes;
    QDate m_day;
    QString m_path;
    qint64 m_bytes = 0;
    bool m_full = false;
    QByteArray m_pending;
};

void runWriter(std::shared_ptr<Shared> s)
{
    std::unique_lock lock(s->mutex);
    DayFile file(s->folder, s->stem, s->maxBytes);
    for (;;) {
        s->wake.wait(lock, [&] { return !s->queue.empty() || s->stopping; });
        if (s->queue.empty())
            break;
        std::deque<Line> batch;
        batch.swap(s->queue);
        const quint64 dropped = std::exchange(s->dropped, 0);
        const QString station = s->station;
        file.setStation(station);
        lock.unlock();
        for (const Line& line : batch)
            file.add(line);
        if (dropped > 0) {
            const QDateTime at = batch.back().at;
            file.add(
                {at,
                 lineText(at, station, QStringLiteral("log"),
                          QStringLiteral("%1 eventos descartados: o disco não acompanhou").arg(dropped))});
        }
        file.flush();
        lock.lock();
        s->written += batch.size();
        s->progress.notify_all();
    }
    s->finished = true;
    s->progress.notify_all();
}

void enqueue(Shared& s, const QString& subject, const QString& text)
{
    const QDateTime at = zclock::now();
    std::lock_guard lock(s.mutex);
    if (s.stopping)
        return;
    if (s.queue.size() >= kMaxQueued) {
        ++s.dropped;
        return;
    }
    s.queue.push_back({at, lineText(at, s.station, subject, text)});
    ++s.queued;
    s.wake.notify_one();
}

std::shared_ptr<Shared> current()
{
    std::lock_guard lock(g_mutex);
    return g_shared;
}

} // namespace

QString fileFor(const QString& settingsFile, const QDate& day)
{
    return QFileInfo(settingsFile)
        .dir()
        .filePath(stemOf(settingsFile) + QLatin1Char('-') + day.toString(QStringLiteral("yyyy-MM-dd")) +
                  QStringLiteral(".log"));
}

void open(const QString& settingsFile, const QString& station)
{
    close();
    auto s = std::make_shared<Shared>();
    s->folder = QFileInfo(settingsFile).absolutePath();
    s->stem = stemOf(settingsFile);
    s->station = station;
    s->maxBytes = g_maxBytesForTests > 0 ? g_maxBytesForTests : kMaxBytesPerDay;
    {
        std::lock_guard lock(g_mutex);
        g_shared = s;
    }
    std::thread(runWriter, s).detach();
    enqueue(*s, QStringLiteral("inicio"),
            QStringLiteral("programa iniciado; programa em %1; pasta atual %2")
                .arg(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()),
                     QDir::toNativeSeparators(QDir::currentPath())));
}

void setStation(const QString& station)
{
    if (const auto s = current()) {
        std::lock_guard lock(s->mutex);
        s->station = station;
    }
}

void write(const QString& subject, const QString& text)
{
    if (const auto s = current())
        enqueue(*s, subject, text);
}

void close(int waitMs)
{
    std::shared_ptr<Shared> s;
    {
        std::lock_guard lock(g_mutex);
        s = std::exchange(g_shared, nullptr);
    }
    if (!s)
        return;
    enqueue(*s, QStringLiteral("fim"), QStringLiteral("programa encerrado"));
    std::unique_lock lock(s->mutex);
    s->stopping = true;
    s->wake.notify_one();
    // The writer owns its share of the state: left behind on a hung disk, it ends on its own.
    s->progress.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return s->finished; });
}

bool flushForTests(int waitMs)
{
    const auto s = current();
    if (!s)
        return true;
    std::unique_lock lock(s->mutex);
    const quint64 target = s->queued;
    return s->progress.wait_for(lock, std::chrono::milliseconds(waitMs),
                                [&] { return s->written >= target; });
}

void setMaxBytesPerDayForTests(qint64 bytes)
{
    g_maxBytesForTests = bytes;
}

} // namespace diaglog
