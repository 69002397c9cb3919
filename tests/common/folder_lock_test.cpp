#include "common/folder_lock.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Each cause of a lock that cannot be taken says what it is, and what the operator can do.
TEST(FolderLock, SaysWhyTheLockCannotBeTaken)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velcarion-zoru.ini.lock"));
    QFile notAFolder(dir.filePath(QStringLiteral("arquivo")));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();

    {
        // Another program here: it holds the lock (this process stands in for it).
        FolderLock held(path);
        ASSERT_TRUE(held.tryLock());
        FolderLock second(path);
        EXPECT_FALSE(second.tryLock());
        EXPECT_TRUE(
            second.failureText().startsWith(QStringLiteral("O VELCARION ZORU JÁ ESTÁ ABERTO NESTA PASTA.")))
            << qPrintable(second.failureText());
    }
    {
        // Released when its holder goes: the next start takes it.
        FolderLock next(path);
        EXPECT_TRUE(next.tryLock());
    }
    {
        // A folder where no lock can be written: named.
        const QString folder = dir.filePath(QStringLiteral("arquivo"));
        FolderLock nowhere(folder + QStringLiteral("/velcarion-zoru.ini.lock"));
        EXPECT_FALSE(nowhere.tryLock());
        EXPECT_TRUE(nowhere.failureText().contains(QStringLiteral("NÃO CONSEGUE GRAVAR")));
        EXPECT_TRUE(nowhere.failureText().contains(QDir::toNativeSeparators(folder)));
    }
    {
        // A shared folder where another machine's program left its lock: the machine named, and
        // the file to remove.
        QFile left(path);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write("4242\nvelcarion-zoru\nBALCAO-2\n");
        left.close();
        FolderLock here(path);
        EXPECT_FALSE(here.tryLock());
        EXPECT_TRUE(here.failureText().contains(QStringLiteral("DA ESTAÇÃO BALCAO-2 (PROCESSO 4242)")))
            << qPrintable(here.failureText());
        EXPECT_TRUE(here.failureText().contains(QDir::toNativeSeparators(path)));
        EXPECT_TRUE(QFile::exists(path)) << "never removed by the program";
    }
}
