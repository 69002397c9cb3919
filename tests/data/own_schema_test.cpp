#include "common/errors.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "data/own_schema.h"
#include "support/firebird_env.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

QStringList simplified(const QStringList& statements)
{
    QStringList out;
    for (const QString& s : statements)
        if (!s.simplified().isEmpty())
            out << s.simplified();
    return out;
}

QStringList statementsOfFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read ") + path};
    QString sql = QString::fromUtf8(f.readAll());
    sql.remove(
        QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    return simplified(sql.split(QLatin1Char(';')));
}

// ZORU_PDV_ENVIOS as the first programs created it, before it had ESTACAO.
const char* const kFirstHandOffTable =
    "CREATE TABLE ZORU_PDV_ENVIOS (ORDER_ID VARCHAR(100) NOT NULL, MARCA VARCHAR(40), PEDIDOWEB INTEGER, "
    "MOMENTO TIMESTAMP, CONSTRAINT PK_ZORU_PDV_ENVIOS PRIMARY KEY (ORDER_ID))";

void run(FbConnection& c, const QString& sql)
{
    FbStatement s(c);
    s.execute(sql);
}

QString one(FbConnection& c, const QString& sql)
{
    FbStatement s(c);
    s.execute(sql);
    return s.eof() ? QStringLiteral("(none)") : s.value(s.fieldNames().value(0)).toString();
}

} // namespace

// The code's description and the readable copy in db/ say the same, statement by statement.
TEST(OwnSchema, EveryTableIsTheOneItsDbFileShows)
{
    ASSERT_FALSE(ownschema::tables().empty());
    for (const ownschema::Table& t : ownschema::tables()) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(statementsOfFile(QStringLiteral(ZORU_SOURCE_DIR "/db/") + QLatin1String(t.file)),
                  simplified(ownschema::createStatements(t)));
    }
}

class OwnSchemaDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZORU_REQUIRE_FIREBIRD();
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(fbtest::makeServerWritable(folder.path()));
    }

    QString freshDatabase(const QStringList& setup = {})
    {
        const QString path = folder.filePath(QStringLiteral("DB%1.FDB").arg(++databases));
        fbtest::createFreshDatabase(path);
        FbConnection c;
        fbtest::configure(c, path);
        c.open();
        for (const QString& sql : setup)
            run(c, sql);
        return path;
    }

    static std::unique_ptr<FbConnection> open(const QString& path)
    {
        auto c = std::make_unique<FbConnection>();
        fbtest::configure(*c, path);
        c->open();
        return c;
    }

    QTemporaryDir folder;
    int databases = 0;
};

// A database without the table and one from before ESTACAO both end with every table and column
// described, the rows already there untouched.
TEST_F(OwnSchemaDb, BringsEachEarlierShapeUpToDate)
{
    const struct {
        const char* name;
        QStringList setup;
        QString markKept;
    } cases[] = {
        {"no table yet", {}, QStringLiteral("(none)")},
        {"the first ZORU_PDV_ENVIOS, in use",
         {QLatin1String(kFirstHandOffTable),
          QStringLiteral(
              "INSERT INTO ZORU_PDV_ENVIOS (ORDER_ID, MARCA, PEDIDOWEB) VALUES ('77', 'M-77', 7)")},
         QStringLiteral("M-77")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const QString db = freshDatabase(k.setup);
        auto c = open(db);
        const ownschema::Presence p = ownschema::ensure(*c);
        EXPECT_EQ(p.missing(), QStringList());
        EXPECT_EQ(p.refusal, QString());
        EXPECT_EQ(ownschema::takeNotice(), QString());
        // Read afresh on another connection: it is the database that changed.
        auto other = open(db);
        EXPECT_EQ(ownschema::readPresence(*other).missing(), QStringList());
        EXPECT_EQ(one(*other, QStringLiteral("SELECT MARCA FROM ZORU_PDV_ENVIOS WHERE ORDER_ID = '77'")),
                  k.markKept);
        run(*other, QStringLiteral("UPDATE OR INSERT INTO ZORU_PDV_ENVIOS (ORDER_ID, ESTACAO) VALUES ('77', "
                                   "'CAIXA 1') MATCHING (ORDER_ID)"));
        EXPECT_EQ(one(*other, QStringLiteral("SELECT ESTACAO FROM ZORU_PDV_ENVIOS WHERE ORDER_ID = '77'")),
                  QStringLiteral("CAIXA 1"));
        // Known now: a later use asks nothing and changes nothing.
        EXPECT_EQ(ownschema::ensure(*other).missing(), QStringList());
    }
}

// A description that grows (a column, an index, a table) reaches a database that an older program
// is using at that moment; the older program's statements go on working.
TEST_F(OwnSchemaDb, ADescriptionThatGrowsReachesADatabaseInUse)
{
    using ownschema::Table;
    const std::vector<Table> first{{"ZT_CLAIMS",
                                    "",
                                    {{"ORDER_ID", "VARCHAR(20) NOT NULL"}, {"WHO", "VARCHAR(10)"}},
                                    {"CONSTRAINT PK_ZT_CLAIMS PRIMARY KEY (ORDER_ID)"},
                                    {}}};
    std::vector<Table> grown = first;
    grown[0].columns.push_back({"SINCE", "TIMESTAMP"});
    grown[0].columns.push_back({"TRIES", "INTEGER DEFAULT 0 NOT NULL"});
    grown[0].indexes.push_back({"IX_ZT_CLAIMS_WHO", "WHO, SINCE"});
    grown.push_back({"ZT_BEATS", "", {{"WHO", "VARCHAR(10) NOT NULL"}}, {}, {{"UX_ZT_BEATS", "WHO", true}}});

    const QString db = freshDatabase();
    auto older = open(db);
    EXPECT_EQ(ownschema::bringUpToDate(*older, first).missing(first), QStringList());
    run(*older, QStringLiteral("INSERT INTO ZT_CLAIMS (ORDER_ID, WHO) VALUES ('1', 'A')"));
    FbStatement olderRead(*older);
    olderRead.prepare(QStringLiteral("SELECT WHO FROM ZT_CLAIMS WHERE ORDER_ID = '1'"));
    olderRead.execute();

    auto newer = open(db);
    const ownschema::Presence p = ownschema::bringUpToDate(*newer, grown);
    EXPECT_EQ(p.missing(grown), QStringList());
    EXPECT_EQ(p.refusal, QString());
    EXPECT_TRUE(p.indexes.contains(QStringLiteral("UX_ZT_BEATS")));
    EXPECT_EQ(one(*newer, QStringLiteral("SELECT TRIES FROM ZT_CLAIMS WHERE ORDER_ID = '1'")),
              QStringLiteral("0"));
    run(*newer, QStringLiteral("INSERT INTO ZT_BEATS (WHO) VALUES ('A')"));
    EXPECT_THROW(run(*newer, QStringLiteral("INSERT INTO ZT_BEATS (WHO) VALUES ('A')")), DbError);

    olderRead.execute();
    EXPECT_EQ(olderRead.asString(QStringLiteral("WHO")), QStringLiteral("A"));
    // Nothing left to do: a second run changes nothing and fails on nothing.
    EXPECT_EQ(ownschema::bringUpToDate(*older, grown).missing(grown), QStringList());
}

// Three workstations' programs meet a database at the same moment, each in its own process: all of
// them end with every table and column there, and none reports a failure.
TEST_F(OwnSchemaDb, SeveralProgramsAtTheSameMoment)
{
    const struct {
        const char* name;
        QStringList setup;
    } shapes[] = {{"no table yet", {}}, {"the first ZORU_PDV_ENVIOS", {QLatin1String(kFirstHandOffTable)}}};
    for (const auto& shape : shapes)
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(shape.name);
            const QString db = freshDatabase(shape.setup);
            const QString start = folder.filePath(QStringLiteral("start%1").arg(databases));
            std::vector<std::unique_ptr<QProcess>> programs;
            for (int i = 0; i < 3; ++i) {
                programs.push_back(std::make_unique<QProcess>());
                programs.back()->setProcessChannelMode(QProcess::MergedChannels);
                programs.back()->start(QStringLiteral(OWN_SCHEMA_CHILD), {db, start});
            }
            // Each attaches first, then all begin at once.
            for (auto& p : programs)
                ASSERT_TRUE(p->waitForReadyRead(20000)) << qPrintable(p->readAll());
            QFile(start).open(QIODevice::WriteOnly);
            for (auto& p : programs) {
                ASSERT_TRUE(p->waitForFinished(60000));
                const QString out = QString::fromLocal8Bit(p->readAll()).trimmed();
                EXPECT_EQ(p->exitCode(), 0) << qPrintable(out);
                EXPECT_TRUE(out.endsWith(QStringLiteral("missing:"))) << qPrintable(out);
            }
            EXPECT_EQ(ownschema::readPresence(*open(db)).missing(), QStringList());
        }
}
