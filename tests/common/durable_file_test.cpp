#include "common/durable_file.h"
#include "common/owner_only.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/file_rights.h"

using filerights::letOthersRead;
using filerights::othersMayRead;
using filerights::ownerOnly;

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

// Whatever was there before (nothing, an older file, a temporary file a crash left behind), the
// file ends whole, with the rights asked for, and no temporary file stays.
TEST(DurableFile, WritesWholeWithTheRightsAskedFor)
{
    const QByteArray big(3 * 1024 * 1024 + 7, 'x');
    const struct {
        const char* name;
        bool existing;  // a file was there, readable by others
        bool staleTemp; // a crash left its temporary file, readable by others
        FileRights rights;
        bool othersKeepRead;
    } cases[] = {
        {"new, owner only", false, false, FileRights::OwnerOnly, false},
        {"new, keeping rights", false, false, FileRights::KeepExisting, false},
        {"existing made owner only", true, false, FileRights::OwnerOnly, false},
        {"existing keeps its rights", true, false, FileRights::KeepExisting, true},
        {"stale temporary file", false, true, FileRights::OwnerOnly, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pedido.json"));
        auto plant = [](const QString& p) {
            QFile f(p);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("antigo");
            f.close();
            letOthersRead(p);
            ASSERT_TRUE(othersMayRead(p));
        };
        if (c.existing)
            plant(path);
        if (c.staleTemp)
            plant(path + QStringLiteral(".tmp"));

        QString why;
        ASSERT_TRUE(writeDurably(path, big, why, c.rights)) << why.toStdString();
        EXPECT_EQ(contents(path), big);
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
        if (c.othersKeepRead) {
            EXPECT_TRUE(othersMayRead(path));
        } else {
            EXPECT_TRUE(ownerOnly(path));
            EXPECT_FALSE(othersMayRead(path));
        }
    }
}

// A step that fails is a failed write: false with a reason, the old file as it was, no temporary
// file left behind.
TEST(DurableFile, AFailedStepFailsTheWriteAndLeavesTheOldFile)
{
    QTemporaryDir dir;
    // The temporary file cannot be made: its folder does not exist.
    const QString noFolder = dir.filePath(QStringLiteral("nao-existe/pedido.json"));
    // The rename cannot replace a folder.
    const QString aFolder = dir.filePath(QStringLiteral("pasta"));
    ASSERT_TRUE(QDir().mkpath(aFolder + QStringLiteral("/dentro")));
    for (const QString& path : {noFolder, aFolder}) {
        SCOPED_TRACE(path.toStdString());
        QString why;
        EXPECT_FALSE(writeDurably(path, "novo", why));
        EXPECT_FALSE(why.isEmpty());
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
    }
    EXPECT_TRUE(QFileInfo(aFolder).isDir());
    EXPECT_TRUE(QFileInfo::exists(aFolder + QStringLiteral("/dentro")));
}

TEST(DurableFile, RemoveCountsAMissingFileAsRemoved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pedido.json"));
    QString why;
    ASSERT_TRUE(writeDurably(path, "x", why));
    EXPECT_TRUE(removeDurably(path, why)) << why.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(removeDurably(path, why)) << why.toStdString();
}

TEST(OwnerOnly, RestrictsAFolderOthersCouldRead)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("envios"));
    ASSERT_TRUE(QDir().mkpath(folder));
    letOthersRead(folder);
    ASSERT_TRUE(othersMayRead(folder));
    QString why;
    ASSERT_TRUE(restrictToOwner(folder, why)) << why.toStdString();
    EXPECT_FALSE(othersMayRead(folder));
    EXPECT_TRUE(ownerOnly(folder));
}
