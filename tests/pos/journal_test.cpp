#include "common/errors.h"
#include "data/memtable.h"
#include "pos/journal.h"
#include "pos_fixture.h"
#include "support/temp_exe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

pos::PosOrder montar(const postest::Order& o)
{
    MemTable detalhes, itens;
    postest::fillDetails(detalhes, o);
    postest::fillItems(itens, o);
    return pos::buildPosOrder(detalhes, itens, o.orderId, QStringLiteral("Criado"),
                              QDateTime(QDate(2024, 3, 25), QTime(14, 7, 9)));
}

QStringList files(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// Every value of the rows survives the journal, one entry per order.
TEST(Journal, KeepsEveryValueOfTheRows)
{
    QTemporaryDir dir;
    pos::Journal j(dir.filePath(QStringLiteral("diario")));
    postest::Order ob = postest::pedidoPadrao(QStringLiteral("222"));
    ob.numero = QStringLiteral("S/N");
    ob.endereco.clear();
    ob.cliente = QStringLiteral("Conceição");
    pos::JournalEntry a =
        pos::Journal::newEntry(QStringLiteral("8812"), montar(postest::pedidoPadrao(QStringLiteral("111"))));
    pos::JournalEntry b = pos::Journal::newEntry(QStringLiteral("8813"), montar(ob));
    b.createdAt = a.createdAt + QStringLiteral("z"); // b after a

    EXPECT_TRUE(j.load().entries.empty());
    j.put(a);
    j.put(b);
    a.lastError = QStringLiteral("SEM RESPOSTA");
    j.put(a); // its own entry again: rewritten
    EXPECT_EQ(j.count(), 2);

    const auto kept = j.load();
    ASSERT_EQ(kept.entries.size(), 2u);
    EXPECT_TRUE(kept.setAside.isEmpty());
    const pos::JournalEntry& ka = kept.entries[0];
    const pos::JournalEntry& kb = kept.entries[1];
    EXPECT_EQ(ka.token, a.token);
    EXPECT_EQ(ka.lastError, QStringLiteral("SEM RESPOSTA"));
    EXPECT_EQ(ka.zoruId, QStringLiteral("8812"));
    EXPECT_EQ(QJsonDocument(ka.order.toJson()), QJsonDocument(a.order.toJson()));
    EXPECT_EQ(QJsonDocument(kb.order.toJson()), QJsonDocument(b.order.toJson()));
    EXPECT_EQ(kb.order.numero, QVariant(qint64(0)));
    EXPECT_EQ(ka.order.numero, QVariant(QStringLiteral(" 12A")));
    EXPECT_EQ(kb.order.cliente, QStringLiteral("Conceição"));
    EXPECT_DOUBLE_EQ(ka.order.itens[1].totalItem, 1230.56);

    j.remove(ka);
    EXPECT_EQ(j.count(), 1);
    j.remove(kb);
    EXPECT_EQ(j.count(), 0);
    EXPECT_TRUE(files(j.folder()).isEmpty()) << files(j.folder()).join(',').toStdString();
}

// A damaged entry is set aside under a name that overwrites nothing; the others are read.
TEST(Journal, DamagedEntriesAreSetAsideAndTheOthersGoOn)
{
    QTemporaryDir dir;
    pos::Journal j(dir.filePath(QStringLiteral("diario")));
    pos::JournalEntry good =
        pos::Journal::newEntry(QStringLiteral("8812"), montar(postest::pedidoPadrao(QStringLiteral("111"))));
    j.put(good);

    QFile f(good.file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonObject entry = QJsonDocument::fromJson(f.readAll()).object();
    f.close();
    QJsonObject pedido = entry.value(QLatin1String("pedido")).toObject();
    QJsonArray itens = pedido.value(QLatin1String("ITENS")).toArray();
    itens.append(42); // an item that is not an object
    pedido.insert(QStringLiteral("ITENS"), itens);
    QJsonObject badItem = entry;
    badItem.insert(QStringLiteral("pedido"), pedido);

    const struct {
        const char* name;
        QByteArray content;
    } damaged[] = {
        {"pedido-a.json", "{ \"token\": \"x\", \"zoru_id\": \"1\", \"ped"}, // cut off
        {"pedido-b.json", "[1, 2, 3]"},                                     // not an object
        {"pedido-c.json", QJsonDocument(badItem).toJson()},                 // an item that is not an object
        {"pedido-d.json", "{\"token\": \"x\", \"zoru_id\": \"1\", \"pedido\": {}}"}, // an empty order
    };
    for (const auto& d : damaged) {
        QFile out(QDir(j.folder()).filePath(QLatin1String(d.name)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(d.content);
    }
    // An earlier set-aside file of the same name is never overwritten.
    const QString earlier = QDir(j.folder()).filePath(QStringLiteral("pedido-a.json.danificado"));
    {
        QFile out(earlier);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("earlier");
    }

    // A look (the history window's) lists the good entry and moves nothing.
    const QStringList before = files(j.folder());
    const auto peeked = j.peek();
    ASSERT_EQ(peeked.size(), 1u);
    EXPECT_EQ(peeked[0].token, good.token);
    EXPECT_EQ(files(j.folder()), before);

    const auto read = j.load();
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.entries[0].token, good.token);
    EXPECT_EQ(read.setAside.size(), 4);
    EXPECT_TRUE(
        read.setAside.contains(QDir(j.folder()).filePath(QStringLiteral("pedido-a.json.danificado-2"))));
    QFile kept(earlier);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier"));
    EXPECT_EQ(j.count(), 1);
    // Read again: nothing more to set aside.
    EXPECT_TRUE(j.load().setAside.isEmpty());
}

// Customer data: the folder and its entries are the owner's only. An order id cannot name a file
// outside the folder.
TEST(Journal, EntriesAreTheOwnersOnlyAndStayInTheirFolder)
{
    QTemporaryDir dir;
    pos::Journal j(dir.filePath(QStringLiteral("diario")));
    pos::JournalEntry e =
        pos::Journal::newEntry(QStringLiteral("1"), montar(postest::pedidoPadrao(QStringLiteral("../../x"))));
    j.put(e);
    EXPECT_EQ(QFileInfo(e.file).absolutePath(), QFileInfo(j.folder()).absoluteFilePath());
    const auto owner = QFile::ReadOwner | QFile::WriteOwner;
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFile::permissions(e.file) & (owner | others), owner);
    EXPECT_EQ(QFile::permissions(j.folder()) & others, QFileDevice::Permissions());
    EXPECT_EQ(files(dir.path()), QStringList());
}

// The recovery file of the earlier version becomes journal entries (without a feed entry) at the
// first read; a damaged one is set aside, never overwritten or dropped.
TEST(Journal, TheOldRecoveryFileIsTakenIn)
{
    TempExe exe;
    pos::Journal j;
    EXPECT_EQ(QFileInfo(j.folder()).absolutePath(), QFileInfo(exe.iniPath()).absolutePath());
    const pos::PosOrder a = montar(postest::pedidoPadrao(QStringLiteral("111")));
    const pos::PosOrder b = montar(postest::pedidoPadrao(QStringLiteral("222")));
    exe.write(QFileInfo(pos::legacyRecoveryFile()).fileName(),
              QJsonDocument(QJsonArray{a.toJson(), b.toJson()}).toJson());

    const auto read = j.load();
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_TRUE(read.entries[0].zoruId.isEmpty());
    QStringList ids{read.entries[0].orderId(), read.entries[1].orderId()};
    ids.sort();
    EXPECT_EQ(ids, (QStringList{QStringLiteral("111"), QStringLiteral("222")}));
    EXPECT_FALSE(QFile::exists(pos::legacyRecoveryFile()));

    exe.write(QFileInfo(pos::legacyRecoveryFile()).fileName(), "[ {\"ORDER_ID\": ");
    EXPECT_EQ(j.load().setAside, QStringList{pos::legacyRecoveryFile() + QStringLiteral(".danificado")});
    EXPECT_EQ(j.count(), 2);
}

// The order's file is a slot: a hand-off never writes over or removes another hand-off's entry,
// nor a file it cannot read now; such a file is left where it is, never set aside as damaged.
TEST(Journal, AnEntryIsWrittenOverOrRemovedOnlyByItsOwnHandOff)
{
    QTemporaryDir dir;
    pos::Journal j(dir.filePath(QStringLiteral("diario")));
    const pos::PosOrder order = montar(postest::pedidoPadrao(QStringLiteral("111")));
    pos::JournalEntry first = pos::Journal::newEntry(QStringLiteral("8812"), order);
    pos::JournalEntry second = pos::Journal::newEntry(QStringLiteral("8812"), order);
    j.put(first);
    first.refused = true;
    j.put(first);

    EXPECT_THROW(j.put(second), ConversionError);
    j.remove(second);
    const pos::Journal::Found found = j.find(QStringLiteral("111"));
    ASSERT_TRUE(found.exists && found.readable);
    EXPECT_EQ(found.entry.token, first.token);
    EXPECT_TRUE(found.entry.refused);

    pos::unreadableForTests = [](const QString&) { return true; };
    const pos::Journal::Found unreadable = j.find(QStringLiteral("111"));
    EXPECT_TRUE(unreadable.exists);
    EXPECT_FALSE(unreadable.readable);
    EXPECT_THROW(j.put(first), ConversionError);
    EXPECT_THROW(j.remove(first), ConversionError);
    const auto read = j.load();
    EXPECT_TRUE(read.entries.empty());
    EXPECT_EQ(read.unreadable, QStringList{first.file});
    EXPECT_TRUE(read.setAside.isEmpty());
    EXPECT_EQ(j.count(), 1);
    pos::unreadableForTests = nullptr;

    EXPECT_EQ(j.load().entries.size(), 1u);
    j.remove(first);
    EXPECT_FALSE(j.find(QStringLiteral("111")).exists);
}
