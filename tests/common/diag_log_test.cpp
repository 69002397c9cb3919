#include "common/clock.h"
#include "common/diag_log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/file_rights.h"
#include "support/temp_exe.h"

namespace {

QString text(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<ausente>");
}

void plant(const QString& path)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("antigo\r\n");
}

// The log open on a temporary program folder for the test's scope.
struct OpenLog {
    explicit OpenLog(const TempExe& exe, const QString& station = QStringLiteral("BALCAO 2"))
    {
        diaglog::open(exe.iniPath(), station);
    }
    ~OpenLog()
    {
        diaglog::close();
        diaglog::setMaxBytesPerDayForTests(0);
    }
};

const QDateTime kMorning(QDate(2026, 3, 31), QTime(9, 15, 2, 40));

} // namespace

// The day's file sits beside the settings file, named after it and the day, for the user alone; an
// event is one line with the time and the station, whatever breaks its text carried.
TEST(DiagLog, OneLinePerEventInTheDaysOwnerOnlyFile)
{
    TempExe exe;
    zclock::ManualClock clock(kMorning);
    const QString path = exe.file(QStringLiteral("velcarion-zoru-2026-03-31.log"));
    EXPECT_EQ(diaglog::fileFor(exe.iniPath(), kMorning.date()), path);
    {
        OpenLog log(exe);
        diaglog::write(QStringLiteral("envio"),
                       QStringLiteral("O PEDIDO Nº 5531\rPODE TER SAÍDO\r\nDA LISTA\nok"));
        ASSERT_TRUE(diaglog::flushForTests());
        EXPECT_TRUE(filerights::ownerOnly(path));
    }
    const QStringList lines = text(path).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << text(path).toStdString();
    EXPECT_TRUE(
        lines[0].startsWith(QStringLiteral("2026-03-31 09:15:02.040 BALCAO 2 inicio: programa iniciado")))
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("2026-03-31 09:15:02.040 BALCAO 2 envio: O PEDIDO Nº 5531 | PODE TER "
                                       "SAÍDO | DA LISTA | ok"));
    EXPECT_EQ(lines[2], QStringLiteral("2026-03-31 09:15:02.040 BALCAO 2 fim: programa encerrado"));
}

// A day's file whose rights were widened (a copy, a technician) is the user's alone again at the
// next start; the lines of the earlier run stay.
TEST(DiagLog, ReopenedFileIsMadeOwnerOnlyAndAppendedTo)
{
    TempExe exe;
    zclock::ManualClock clock(kMorning);
    const QString path = diaglog::fileFor(exe.iniPath(), kMorning.date());
    plant(path);
    filerights::letOthersRead(path);
    {
        OpenLog log(exe);
        diaglog::write(QStringLiteral("hub"), QStringLiteral("GET /v2/orders/feed?limit=20 -> 200 em 12 ms"));
        ASSERT_TRUE(diaglog::flushForTests());
    }
    EXPECT_TRUE(filerights::ownerOnly(path));
    EXPECT_TRUE(text(path).startsWith(QStringLiteral("antigo\r\n"))) << text(path).toStdString();
    EXPECT_TRUE(text(path).contains(QStringLiteral("hub: GET /v2/orders/feed?limit=20 -> 200 em 12 ms")));
}

// Thirty days are kept, counted back from the day of the line being written, at start and when the
// day turns; files that are not the program's daily logs are never touched.
TEST(DiagLog, KeepsThirtyDaysAndOnlyTouchesItsOwnFiles)
{
    TempExe exe;
    const struct {
        const char* name;
        bool keptAtStart;     // 2026-03-31
        bool keptNextMorning; // 2026-04-01
    } files[] = {
        {"velcarion-zoru-2026-03-31.log", true, true},     {"velcarion-zoru-2026-03-02.log", true, false},
        {"velcarion-zoru-2026-03-03.log", true, true},     {"velcarion-zoru-2026-03-01.log", false, false},
        {"velcarion-zoru-2025-12-24.log", false, false},   {"velcarion-zoru-impressos.txt", true, true},
        {"velcarion-zoru-2025-12-24.log.bak", true, true}, {"outro-programa-2025-12-24.log", true, true},
        {"velcarion-zoru-2026-13-40.log", true, true},
    };
    for (const auto& f : files)
        plant(exe.file(QLatin1String(f.name)));

    zclock::ManualClock clock(kMorning);
    OpenLog log(exe);
    ASSERT_TRUE(diaglog::flushForTests());
    for (const auto& f : files)
        EXPECT_EQ(QFile::exists(exe.file(QLatin1String(f.name))), f.keptAtStart) << f.name << " at start";

    clock.set(QDateTime(QDate(2026, 4, 1), QTime(0, 0, 1)));
    diaglog::write(QStringLiteral("hub"), QStringLiteral("depois da meia-noite"));
    ASSERT_TRUE(diaglog::flushForTests());
    for (const auto& f : files)
        EXPECT_EQ(QFile::exists(exe.file(QLatin1String(f.name))), f.keptNextMorning) << f.name << " next day";
    EXPECT_TRUE(text(exe.file(QStringLiteral("velcarion-zoru-2026-04-01.log")))
                    .contains(QStringLiteral("depois da meia-noite")));
    EXPECT_FALSE(text(exe.file(QStringLiteral("velcarion-zoru-2026-03-31.log")))
                     .contains(QStringLiteral("meia-noite")));
}

// A day's file stops growing at its bound, says so once, and the next day writes again; a restart
// the same day does not start the day's bound over.
TEST(DiagLog, EachDayIsBoundedInSize)
{
    TempExe exe;
    constexpr qint64 kBound = 4096;
    diaglog::setMaxBytesPerDayForTests(kBound);
    zclock::ManualClock clock(kMorning);
    const QString today = diaglog::fileFor(exe.iniPath(), kMorning.date());
    const QString event = QStringLiteral("x").repeated(100);
    {
        OpenLog log(exe);
        for (int i = 0; i < 200; ++i)
            diaglog::write(QStringLiteral("hub"), event);
        ASSERT_TRUE(diaglog::flushForTests());
    }
    diaglog::setMaxBytesPerDayForTests(kBound);
    {
        OpenLog log(exe);
        diaglog::write(QStringLiteral("hub"), QStringLiteral("depois do limite"));
        clock.set(QDateTime(kMorning.date().addDays(1), QTime(8, 0)));
        diaglog::write(QStringLiteral("hub"), QStringLiteral("dia seguinte"));
        ASSERT_TRUE(diaglog::flushForTests());
    }
    const QString full = text(today);
    EXPECT_LE(QFileInfo(today).size(), kBound);
    EXPECT_GT(QFileInfo(today).size(), kBound / 2);
    EXPECT_EQ(full.count(QStringLiteral("limite de 4 KB do dia atingido")), 1) << full.toStdString();
    EXPECT_TRUE(full.trimmed().endsWith(QStringLiteral("deste dia não são gravados")));
    EXPECT_FALSE(full.contains(QStringLiteral("depois do limite")));
    EXPECT_TRUE(text(diaglog::fileFor(exe.iniPath(), kMorning.date().addDays(1)))
                    .contains(QStringLiteral("dia seguinte")));
}

// Before the program opens it (every other test), an event goes nowhere.
TEST(DiagLog, NothingIsWrittenWhileClosed)
{
    TempExe exe;
    diaglog::write(QStringLiteral("hub"), QStringLiteral("ninguém ouve"));
    EXPECT_TRUE(diaglog::flushForTests());
    EXPECT_TRUE(QDir(exe.dir()).entryList({QStringLiteral("*.log")}, QDir::Files).isEmpty());
}
