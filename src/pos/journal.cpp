/*
 * Keeps pending orders on disk, one JSON file per order, in a folder beside the settings file
 * unless another is given. The order id alone decides a file's path and the token inside decides
 * whose it is, so put and remove both ask find first and leave an entry with another token
 * untouched. Reading tells a file that cannot be read now from one read whole but malformed, and
 * load renames only the second kind, after turning the older single file into entries. Nothing is
 * cached between calls and no lock is taken here: JournalTurn is what keeps the program to one
 * worker at a time.
 */
#include "pos/journal.h"
#include "common/clock.h"

#include "common/durable_file.h"
#include "common/errors.h"
#include "common/owner_only.h"
#include "common/paths.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>

namespace pos {

namespace {

const QLatin1String kEntrySuffix(".json");

// The parts are joined by carriage returns, the line break these messages use. All three go into
// one arg call, which substitutes in a single pass, so a path that happens to contain "%3" is not
// mistaken for a placeholder.
QString failure(const QString& what, const QString& path, const QString& why)
{
    // The system's reason comes in its own case; inside our upper-case message it reads as ours.
    return QStringLiteral("%1\r%2\r%3").arg(what, QDir::toNativeSeparators(path), why.toUpper());
}

// Every key present with the right type, so a damaged entry is never replayed as an empty order.
bool wellFormed(const QJsonObject& o, const char* const* texts, const char* const* numbers)
{
    // Both lists end in nullptr, which stops the loops. A missing key gives an undefined value and
    // a JSON null gives a null one; neither is a string or a number, so both are rejected.
    for (const char* const* k = texts; *k; ++k)
        if (!o.value(QLatin1String(*k)).isString())
            return false;
    for (const char* const* k = numbers; *k; ++k)
        if (!o.value(QLatin1String(*k)).isDouble())
            return false;
    return true;
}

bool orderWellFormed(const QJsonObject& o)
{
    static const char* const texts[] = {"ID",       "ORDER_ID",    "CLIENTE",     "EMAIL",     "CPF",
                                        "ENDERECO", "BAIRRO",      "CIDADE",      "CEP",       "ESTADO",
                                        "STATUS",   "DATA",        "HORA",        "CIRADO_EM", "OBS",
                                        "JSON",     "COMPLEMENTO", "MARKETPLACE", nullptr};
    static const char* const numbers[] = {"VALORTOTAL", "DESCONTO",    "ACRESSIMO",
                                          "TROCO",      "TAXAENTREGA", nullptr};
    static const char* const itemTexts[] = {"COD_API", "SKU", "EAN", "DESCRICAO", "IMAGEM", nullptr};
    static const char* const itemNumbers[] = {"VALORUNITARIO", "QUANTIDADE", "SUBTOTAL",  "DESCONTO",
                                              "TAXAENTREGA",   "ACRESSIMO",  "TOTALITEM", nullptr};
    // An empty ORDER_ID is refused because the id names the entry's file and is what find looks it
    // up by.
    if (!wellFormed(o, texts, numbers) || o.value(QLatin1String("ORDER_ID")).toString().isEmpty())
        return false;
    // NUMERO is accepted as text or as a number, which is why it stands outside the two lists.
    const QJsonValue numero = o.value(QLatin1String("NUMERO"));
    if (!numero.isString() && !numero.isDouble())
        return false;
    // An empty array passes; one malformed item rejects the whole order, so an order is never
    // taken back with some of its items missing.
    const QJsonValue itens = o.value(QLatin1String("ITENS"));
    if (!itens.isArray())
        return false;
    for (const QJsonValue& i : itens.toArray())
        if (!i.isObject() || !wellFormed(i.toObject(), itemTexts, itemNumbers))
            return false;
    return true;
}

QJsonObject entryJson(const JournalEntry& e)
{
    return QJsonObject{{QStringLiteral("versao"), 1},
                       {QStringLiteral("token"), e.token},
                       {QStringLiteral("zoru_id"), e.zoruId},
                       {QStringLiteral("criado_em"), e.createdAt},
                       {QStringLiteral("ultimo_erro"), e.lastError},
                       {QStringLiteral("recusado"), e.refused},
                       {QStringLiteral("pedido"), e.order.toJson()}};
}

// Parses and validates before filling e, whose contents count only when the result is true: an
// empty token is noticed last, with the other fields already set.
bool entryFromJson(const QByteArray& bytes, JournalEntry& e)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (!doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    const QJsonValue pedido = o.value(QLatin1String("pedido"));
    if (!o.value(QLatin1String("token")).isString() || !o.value(QLatin1String("zoru_id")).isString() ||
        !pedido.isObject() || !orderWellFormed(pedido.toObject()))
        return false;
    e.token = o.value(QLatin1String("token")).toString();
    e.zoruId = o.value(QLatin1String("zoru_id")).toString();
    // These three are not checked above. When absent they become empty text or false, so an entry
    // lacking them still loads and, with no creation time, sorts before the others.
    e.createdAt = o.value(QLatin1String("criado_em")).toString();
    e.lastError = o.value(QLatin1String("ultimo_erro")).toString();
    e.refused = o.value(QLatin1String("recusado")).toBool();
    e.order = PosOrder::fromJson(pedido.toObject());
    // put and remove tell one hand-off from another by comparing tokens, so an entry without one
    // could not be matched to its owner.
    return !e.token.isEmpty();
}

enum class Read { Whole, Unreadable };

} // namespace

#ifdef ZORU_TEST_HOOKS
std::function<bool(const QString&)> unreadableForTests;
#endif

namespace {

// The whole file, or the reason it cannot be read now: a short read is a failure to read, never
// a damaged file.
Read readWhole(const QString& path, QByteArray& bytes, QString& why)
{
#ifdef ZORU_TEST_HOOKS
    if (unreadableForTests && unreadableForTests(path)) {
        why = QStringLiteral("Input/output error");
        return Read::Unreadable;
    }
#endif
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        why = f.errorString();
        return Read::Unreadable;
    }
    // The size is taken before reading so the two can be compared: 4096 bytes expected and 1000
    // received is Unreadable even if the device reported no error. The caller then leaves the file
    // in place instead of renaming it as damaged.
    const qint64 size = f.size();
    bytes = f.readAll();
    if (f.error() != QFileDevice::NoError || bytes.size() != size) {
        why = f.error() != QFileDevice::NoError ? f.errorString() : QStringLiteral("leitura incompleta");
        return Read::Unreadable;
    }
    return Read::Whole;
}

// A free name beside `path` for a damaged file: ".danificado", then ".danificado-2", ...
bool setAside(const QString& path, QString& newName)
{
    // With ".danificado" and ".danificado-2" taken, the file becomes ".danificado-3". A rename
    // that fails also moves on to the next number, up to 999. newName means something only when
    // the result is true, since it holds the last name tried otherwise.
    for (int n = 1; n < 1000; ++n) {
        newName = path + (n == 1 ? QStringLiteral(".danificado") : QStringLiteral(".danificado-%1").arg(n));
        if (QFileInfo::exists(newName))
            continue;
        // QFile::rename refuses to replace an existing file.
        if (QFile::rename(path, newName))
            return true;
    }
    return false;
}

} // namespace

QString legacyRecoveryFile()
{
    // completeBaseName drops just the last suffix: settings in "loja.teste.ini" give
    // "loja.teste-pdv-pendentes.json".
    const QFileInfo ini(settingsFilePath());
    return ini.dir().filePath(ini.completeBaseName() + QStringLiteral("-pdv-pendentes.json"));
}

Journal::Journal()
{
    const QFileInfo ini(settingsFilePath());
    m_folder = ini.dir().filePath(ini.completeBaseName() + QStringLiteral("-pdv-diario"));
}

Journal::Journal(QString folder) : m_folder(std::move(folder))
{
}

JournalEntry Journal::newEntry(const QString& zoruId, const PosOrder& pedido)
{
    JournalEntry e;
    // The token is new on each call, so two entries made for the same order are different
    // hand-offs to put and remove. The file field stays empty until put has written the entry.
    e.token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    e.zoruId = zoruId;
    e.order = pedido;
    e.createdAt = zclock::now().toString(Qt::ISODate);
    return e;
}

QString Journal::entryPath(const QString& orderId) const
{
    // A readable part for people, a digest so no order id can name another file or leave the folder.
    QString readable = orderId;
    readable.remove(QRegularExpression(QStringLiteral("[^0-9A-Za-z]")));
    // The digest is taken from the untouched id, not the readable part: "A-1" and "A1" both read
    // as "A1" but get different digests, hence different files. Changing this formula would leave
    // entries already on disk out of find's reach.
    const QByteArray digest =
        QCryptographicHash::hash(orderId.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir(m_folder).filePath(
        QStringLiteral("pedido-%1-%2").arg(readable.left(24), QLatin1String(digest)) + kEntrySuffix);
}

Journal::Found Journal::find(const QString& orderId) const
{
    Found out;
    const QString path = entryPath(orderId);
    if (!QFileInfo::exists(path))
        return out;
    out.exists = true;
    QByteArray bytes;
    QString why;
    // exists stays true with readable false, both here and for a damaged file, so callers see an
    // occupied slot and not a free one.
    if (readWhole(path, bytes, why) != Read::Whole) {
        out.why =
            failure(QStringLiteral("O ARQUIVO GUARDADO DO PEDIDO Nº %1 NÃO PODE SER LIDO AGORA").arg(orderId),
                    path, why);
        return out;
    }
    if (!entryFromJson(bytes, out.entry)) {
        out.why = failure(QStringLiteral("O ARQUIVO GUARDADO DO PEDIDO Nº %1 ESTÁ DANIFICADO").arg(orderId),
                          path, QString());
        return out;
    }
    out.readable = true;
    out.entry.file = path;
    return out;
}

void Journal::put(JournalEntry& entry)
{
    const QString path = entryPath(entry.orderId());
    const Found there = find(entry.orderId());
    // A matching token lets the same entry be written again, for instance with a new lastError or
    // refused flag. For a slot that cannot be read, the reason already worded by find is passed
    // on.
    if (there.exists && (!there.readable || there.entry.token != entry.token))
        throw ConversionError(
            there.readable ? failure(QStringLiteral("O PEDIDO Nº %1 JÁ TEM OUTRO ENVIO GUARDADO NO ARQUIVO")
                                         .arg(entry.orderId()),
                                     path, QString())
                           : there.why);
    QDir dir(m_folder);
    if (!dir.exists() && !QDir().mkpath(m_folder))
        throw ConversionError(failure(QStringLiteral("NÃO FOI POSSÍVEL CRIAR A PASTA DE ENVIOS PENDENTES"),
                                      m_folder, QString()));
    // Each entry is its owner's alone anyway; a folder whose rights cannot be set holds no less.
    QString ignored;
    restrictToOwner(m_folder, ignored);
    QString why;
    if (!writeDurably(path, QJsonDocument(entryJson(entry)).toJson(QJsonDocument::Indented), why))
        throw ConversionError(
            failure(QStringLiteral("NÃO FOI POSSÍVEL GRAVAR O PEDIDO Nº %1 NO ARQUIVO").arg(entry.orderId()),
                    path, why));
    // Set only after the durable write succeeded, so a put that throws leaves this field as it
    // was.
    entry.file = path;
}

void Journal::remove(const JournalEntry& entry)
{
    const QString path = entry.file.isEmpty() ? entryPath(entry.orderId()) : entry.file;
    const Found there = find(entry.orderId());
    // An entry already gone counts as removed, so repeating the call does no harm.
    if (!there.exists || (there.readable && there.entry.token != entry.token))
        return;
    // With the token unreadable there is no telling whose entry this is, so the file is kept and
    // the caller is told why.
    if (!there.readable)
        throw ConversionError(there.why);
    QString why;
    if (!removeDurably(path, why))
        throw ConversionError(
            failure(QStringLiteral("NÃO FOI POSSÍVEL APAGAR O PEDIDO Nº %1 DO ARQUIVO").arg(entry.orderId()),
                    path, why));
}

void Journal::importLegacy(Contents& out)
{
    const QString legacy = legacyRecoveryFile();
    QFile f(legacy);
    if (!f.exists() || QFileInfo(legacy).absolutePath() == QFileInfo(m_folder).absoluteFilePath())
        return;
    if (!f.open(QIODevice::ReadOnly))
        return; // left where it is; read again next time
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    f.close();
    bool allGood = doc.isArray();
    if (allGood) {
        // A malformed element does not stop the loop: with three orders and the second one bad,
        // the first and third become entries and the old file is then set aside, keeping the
        // second for inspection.
        for (const QJsonValue& v : doc.array()) {
            if (!v.isObject() || !orderWellFormed(v.toObject())) {
                allGood = false;
                continue;
            }
            // The old file kept orders the hub had (or may have) taken, without their feed entry:
            // they are written without a new commit, as that file's orders always were.
            JournalEntry e = newEntry(QString(), PosOrder::fromJson(v.toObject()));
            try {
                // An occupied slot is skipped because newEntry made a fresh token, which put would
                // refuse there. This lets an import that stopped half-way run again over the
                // orders it had already stored.
                if (!QFileInfo::exists(entryPath(e.orderId())))
                    put(e);
            } catch (const ConversionError&) {
                return; // nothing removed: the old file stays for the next try
            }
        }
    }
    if (allGood) {
        QFile::remove(legacy);
    } else {
        QString aside;
        if (setAside(legacy, aside))
            out.setAside << aside;
    }
}

std::vector<JournalEntry> Journal::readEntries(QStringList* damaged, QStringList* unreadable) const
{
    std::vector<JournalEntry> out;
    QDir dir(m_folder);
    if (!dir.exists())
        return out;
    // Files set aside end in ".danificado" or a numbered form of it, so this filter no longer
    // picks them up.
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*") + kEntrySuffix}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : files) {
        JournalEntry e;
        QByteArray bytes;
        QString why;
        if (readWhole(info.absoluteFilePath(), bytes, why) != Read::Whole) {
            // Unreadable now (rights, a lock, an I/O error): left alone, never set aside or overwritten.
            if (unreadable)
                *unreadable << info.absoluteFilePath();
            continue;
        }
        if (!entryFromJson(bytes, e)) {
            if (damaged)
                *damaged << info.absoluteFilePath();
            continue;
        }
        e.file = info.absoluteFilePath();
        out.push_back(std::move(e));
    }
    // The times are ISO texts of one format, so comparing them as text follows the clock. They go
    // down to the second; entries from the same second keep the name order of the listing.
    std::stable_sort(out.begin(), out.end(),
                     [](const JournalEntry& a, const JournalEntry& b) { return a.createdAt < b.createdAt; });
    return out;
}

Journal::Contents Journal::load()
{
    Contents out;
    // Runs before the folder is read so that imported orders are already among the entries
    // returned by this same call.
    importLegacy(out);
    QStringList damaged;
    out.entries = readEntries(&damaged, &out.unreadable);
    // Renaming waits until the listing has been gone through. It also frees the order's slot, so a
    // later put for that order can succeed; if no rename works, the file stays and is met again at
    // the next load.
    for (const QString& path : damaged) {
        QString aside;
        if (setAside(path, aside))
            out.setAside << aside;
    }
    return out;
}

std::vector<JournalEntry> Journal::peek() const
{
    return readEntries(nullptr, nullptr);
}

int Journal::count() const
{
    QDir dir(m_folder);
    if (!dir.exists())
        return 0;
    // Counts by name alone, so damaged and unreadable files are included and the number can exceed
    // what peek returns.
    return int(dir.entryList({QStringLiteral("*") + kEntrySuffix}, QDir::Files | QDir::Hidden).size());
}

} // namespace pos
