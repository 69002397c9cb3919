#include "pos/handoff.h"

#include <QFile>
#include <gtest/gtest.h>

// The table the program creates in the suite's database is the one db/ shows.
TEST(HandoffTable, TheProgramsTableIsTheOneInDb)
{
    QFile f(QStringLiteral(ZORU_SOURCE_DIR "/db/zoru_pdv_envios.sql"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString sql = QString::fromUtf8(f.readAll());
    sql = sql.mid(sql.indexOf(QStringLiteral("CREATE TABLE")));
    sql = sql.left(sql.lastIndexOf(QLatin1Char(';')));
    auto words = [](const QString& s) { return s.simplified(); };
    EXPECT_EQ(words(sql), words(QString::fromLatin1(pos::kHandOffTable)));
}
