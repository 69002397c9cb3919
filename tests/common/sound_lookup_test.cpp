#include "common/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/temp_exe.h"

namespace {

void plant(const QString& path)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("RIFF");
}

} // namespace

// A sound is found in the current folder first, then beside the executable; nowhere, it is empty.
TEST(SoundLookup, CurrentFolderFirstThenBesideTheProgram)
{
    TempExe exe;
    QTemporaryDir elsewhere;
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    plant(exe.file(QStringLiteral("alert.wav")));
    plant(exe.file(QStringLiteral("zoru2.wav")));
    plant(elsewhere.filePath(QStringLiteral("zoru2.wav")));
    QDir(elsewhere.path()).mkdir(QStringLiteral("semzoru.wav")); // a folder is no sound
    plant(exe.file(QStringLiteral("semzoru.wav")));
    const struct {
        const char* sound;
        QString expected;
    } cases[] = {
        {"alert.wav", exe.file(QStringLiteral("alert.wav"))},           // beside the program only
        {"zoru2.wav", elsewhere.filePath(QStringLiteral("zoru2.wav"))}, // both: the current folder's
        {"semzoru.wav", exe.file(QStringLiteral("semzoru.wav"))},       // a folder of that name here
        {"cancelado.wav", QString()},                                   // nowhere
    };
    for (const auto& c : cases) {
        const QString found = soundFilePath(QLatin1String(c.sound));
        EXPECT_EQ(found.isEmpty(), c.expected.isEmpty()) << c.sound;
        EXPECT_EQ(QFileInfo(found).canonicalFilePath(), QFileInfo(c.expected).canonicalFilePath()) << c.sound;
    }
    QDir::setCurrent(saved);
}
