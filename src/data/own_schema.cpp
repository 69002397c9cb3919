/*
 * Compares the described tables with the Firebird catalogue and issues the DDL for what is absent.
 * ensure() answers from a cache per database or calls bringUpToDate(), which reads a Presence,
 * passes each absent table, column or index to change(), and reads the catalogue again for the
 * result. change() decides whether a failed statement is already satisfied, worth a second try, a
 * refusal to report or an error to throw. The cache and the pending notices are shared by all
 * callers in the process and guarded by g_mutex.
 */
#include "data/own_schema.h"

#include "common/errors.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "data/fb_status.h"

#include <QHash>
#include <firebird/Interface.h>
#include <functional>
#include <mutex>

namespace ownschema {

namespace {

QString upper(const char* s)
{
    return QString::fromLatin1(s).trimmed().toUpper();
}

// The names are the description's own constants, never outside input.
QString tableList(const std::vector<Table>& described)
{
    QStringList names;
    for (const Table& t : described)
        names << QLatin1Char('\'') + upper(t.name) + QLatin1Char('\'');
    return names.join(QStringLiteral(", "));
}

// Swallows whatever the rollback throws, so that change() can go on handling the error that
// brought it here.
void rollbackQuietly(FbConnection& c)
{
    try {
        c.rollback();
    } catch (...) {
        // A connection that has gone has nothing left to undo.
    }
}

// A failure that says the server declined the change itself (rights, a read-only database, a
// metadata update it would not make), as opposed to a connection that failed under it.
bool isRefusal(const DbError& e)
{
    return e.has(isc_no_priv) || e.has(isc_read_only_database) || e.has(isc_no_meta_update);
}

// Errors that two connections can cause each other when they alter the same catalogue rows at the
// same moment; change() tries once more after one of these.
bool isConflict(const DbError& e)
{
    return e.has(isc_lock_conflict) || e.has(isc_update_conflict) || e.has(isc_deadlock) ||
           e.has(isc_lock_timeout) || e.has(isc_unique_key_violation) || e.has(isc_no_dup);
}

// The last line of the server's message is the one that says why.
QString reasonOf(const DbError& e)
{
    // A last line such as "-no permission" is returned as "no permission"; an empty message gives
    // an empty reason.
    const QStringList lines = e.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString last = lines.isEmpty() ? QString() : lines.constLast().trimmed();
    if (last.startsWith(QLatin1Char('-')))
        last.remove(0, 1);
    return last;
}

struct Known {
    Presence presence;
    bool told = false;
};
// Guards g_known and g_notices. It is not held while the database is being changed, so a slow
// server does not block takeNotice().
std::mutex g_mutex;
QHash<QString, Known> g_known;
QStringList g_notices;

QString databaseKey(const FbConnection& c)
{
    // The server name is compared without case, but the path keeps its case: "SRV" with "C:\X.FDB"
    // gives "srv:C:\X.FDB".
    return c.param(QStringLiteral("Server")).trimmed().toLower() + QLatin1Char(':') +
           c.param(QStringLiteral("DataBase")).trimmed();
}

// One change in a transaction of its own. True when it is in place afterwards, whoever made it;
// false when the server refused it (its reason in `refusal`). Throws DbError otherwise.
bool change(FbConnection& c, const std::vector<Table>& described, const QString& sql,
            const std::function<bool(const Presence&)>& inPlace, QString& refusal)
{
    // At most two attempts. A conflict on attempt 0 goes round again; the same conflict on attempt
    // 1 falls through to the refusal test and is thrown. The checks run in this order because a
    // lost or timed-out connection cannot be asked for the catalogue, and a change that is already
    // in place counts as success whatever the error was.
    for (int attempt = 0;; ++attempt) {
        try {
            c.startTransaction();
            FbStatement s(c);
            s.execute(sql);
            c.commit();
            return true;
        } catch (const DbError& e) {
            rollbackQuietly(c);
            if (!c.connected() || e.has(kFbCallTimedOut))
                throw;
            // Another workstation may have made it a moment ago: then it is there now.
            if (inPlace(readPresence(c, described)))
                return true;
            if (isConflict(e) && attempt == 0)
                continue;
            if (!isRefusal(e))
                throw;
            refusal = reasonOf(e);
            return false;
        }
    }
}

QString noticeText(const Presence& p)
{
    return QStringLiteral("O BANCO DE DADOS NÃO ACEITOU CRIAR\rO QUE FALTA NAS TABELAS DO\rVELCARION "
                          "ZORU: %1\r(%2)\rOS ENVIOS AO PDV SEGUEM COM\rO QUE O BANCO TEM!!!")
        .arg(p.missing().join(QStringLiteral(", ")), p.refusal.toUpper());
}

} // namespace

const Table* findTable(const QString& name)
{
    // The pointer leads into the static list of tables(), so it stays valid and the caller does
    // not own it.
    for (const Table& t : tables())
        if (upper(t.name) == name.toUpper())
            return &t;
    return nullptr;
}

QString createIndexStatement(const Table& t, const Index& i)
{
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), QLatin1String(i.name), QLatin1String(t.name),
             QLatin1String(i.columns));
}

QString addColumnStatement(const Table& t, const Column& c)
{
    return QStringLiteral("ALTER TABLE %1 ADD %2 %3")
        .arg(QLatin1String(t.name), QLatin1String(c.name), QLatin1String(c.type));
}

QStringList createStatements(const Table& t)
{
    QStringList lines;
    for (const Column& c : t.columns)
        lines << QStringLiteral("  %1 %2").arg(QLatin1String(c.name), QLatin1String(c.type));
    for (const char* k : t.constraints)
        lines << QStringLiteral("  ") + QLatin1String(k);
    // Columns and constraints share one list, so a single join puts the commas between them.
    // CREATE TABLE must stay the first entry: bringUpToDate() takes it with constFirst() and makes
    // the indexes one by one.
    QStringList out{QStringLiteral("CREATE TABLE %1 (\n%2\n)")
                        .arg(QLatin1String(t.name), lines.join(QStringLiteral(",\n")))};
    for (const Index& i : t.indexes)
        out << createIndexStatement(t, i);
    return out;
}

bool Presence::hasTable(const QString& table) const
{
    return tables.contains(table.toUpper());
}

bool Presence::hasColumn(const QString& table, const QString& column) const
{
    return columns.contains(table.toUpper() + QLatin1Char('.') + column.toUpper());
}

QStringList Presence::missing(const std::vector<Table>& described) const
{
    QStringList out;
    for (const Table& t : described) {
        // An absent table is named once, without its columns and indexes.
        if (!hasTable(QLatin1String(t.name))) {
            out << upper(t.name);
            continue;
        }
        for (const Column& c : t.columns)
            if (!hasColumn(QLatin1String(t.name), QLatin1String(c.name)))
                out << upper(t.name) + QLatin1Char('.') + upper(c.name);
        for (const Index& i : t.indexes)
            if (!indexes.contains(upper(i.name)))
                out << upper(t.name) + QLatin1Char(':') + upper(i.name);
    }
    return out;
}

Presence readPresence(FbConnection& c, const std::vector<Table>& described)
{
    Presence p;
    const QString list = tableList(described);
    FbStatement s(c);
    s.execute(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) AS T, TRIM(RDB$FIELD_NAME) AS F FROM "
                             "RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME IN (%1)")
                  .arg(list));
    // Tables are derived from their columns: each row adds its table to the set again, which a set
    // absorbs.
    for (s.first(); !s.eof(); s.next()) {
        const QString t = s.asString(QStringLiteral("T")).toUpper();
        p.tables.insert(t);
        p.columns.insert(t + QLatin1Char('.') + s.asString(QStringLiteral("F")).toUpper());
    }
    s.execute(
        QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) AS I FROM RDB$INDICES WHERE RDB$RELATION_NAME IN (%1)")
            .arg(list));
    for (s.first(); !s.eof(); s.next())
        p.indexes.insert(s.asString(QStringLiteral("I")).toUpper());
    return p;
}

Presence bringUpToDate(FbConnection& c, const std::vector<Table>& described)
{
    Presence p = readPresence(c, described);
    QString refusal;
    auto apply = [&](const QString& sql, const std::function<bool(const Presence&)>& inPlace) {
        return change(c, described, sql, inPlace, refusal);
    };
    // The name is captured by value because the returned check outlives the call that made it.
    auto hasIndex = [](const Index& i) {
        return [name = upper(i.name)](const Presence& now) { return now.indexes.contains(name); };
    };
    for (const Table& t : described) {
        const QString name = upper(t.name);
        if (!p.hasTable(name)) {
            // When the table is refused its indexes are skipped too, as they would have nothing to
            // stand on.
            if (!apply(createStatements(t).constFirst(),
                       [&](const Presence& now) { return now.hasTable(name); }))
                continue;
        } else {
            // Columns go in before the indexes below, since an index may name a column added here.
            for (const Column& col : t.columns) {
                const QString column = QLatin1String(col.name);
                if (!p.hasColumn(name, column))
                    apply(addColumnStatement(t, col),
                          [&](const Presence& now) { return now.hasColumn(name, column); });
            }
        }
        for (const Index& i : t.indexes)
            if (!p.indexes.contains(upper(i.name)))
                apply(createIndexStatement(t, i), hasIndex(i));
    }
    // The first reading is out of date after the changes. The new one replaces p whole, so the
    // refusal is kept apart until now; with several refusals the last one remains.
    p = readPresence(c, described);
    p.refusal = refusal;
    return p;
}

Presence ensure(FbConnection& c)
{
    const QString key = databaseKey(c);
    {
        std::lock_guard lock(g_mutex);
        const auto it = g_known.constFind(key);
        if (it != g_known.constEnd())
            return it->presence;
    }
    // Runs without the lock, so two threads that both miss the cache may both do this work;
    // change() copes with the overlap, and told keeps the notice from being queued twice. If it
    // throws, nothing is cached and the next call starts afresh.
    const Presence p = bringUpToDate(c, tables());
    std::lock_guard lock(g_mutex);
    Known& k = g_known[key];
    k.presence = p;
    if (!p.missing().isEmpty() && !k.told) {
        k.told = true;
        g_notices << noticeText(p);
    }
    return p;
}

QString takeNotice()
{
    // Reading and clearing happen under one lock, so a notice added meanwhile is neither lost nor
    // given out twice.
    std::lock_guard lock(g_mutex);
    const QString out = g_notices.join(QLatin1Char('\r'));
    g_notices.clear();
    return out;
}

} // namespace ownschema
