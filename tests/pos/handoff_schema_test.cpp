/*
 * Hands off one order twice through a login that has row rights only, against a fresh database for
 * each starting state of the hand-off table. An administrator connection builds that state and
 * later inspects the result, while the restricted connection drives the writer and the journal.
 * The hub is replaced by a function that accepts every order, so the outcomes depend on the
 * database and the journal alone.
 */
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "data/own_schema.h"
#include "pos/handoff.h"
#include "pos/journal.h"
#include "pos_fixture.h"
#include "support/firebird_env.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Ignores the entry and reports 204, which lets the hand-off go on to the database without a
// network.
pos::CommitResult taken(const pos::JournalEntry&)
{
    pos::CommitResult c;
    c.status = 204;
    return c;
}

// Gives an empty string when the order has no row. The table itself must exist, or the query
// fails.
QString markOf(FbConnection& c, const QString& orderId)
{
    FbStatement s(c);
    s.prepare(QStringLiteral("SELECT MARCA FROM ZORU_PDV_ENVIOS WHERE ORDER_ID = :ID"));
    s.setText(QStringLiteral("ID"), orderId);
    s.execute();
    return s.eof() ? QString() : s.asString(QStringLiteral("MARCA"));
}

} // namespace

// A pharmacy whose login may only read and write rows: the program cannot create its table or add a
// column. The operator is told once, and the hand-off works with what the database has, as it did
// before the table existed: written once, refused as a duplicate the second time.
TEST(HandoffWithoutSchemaRights, HandsOffWithWhatTheDatabaseHas)
{
    ZORU_REQUIRE_FIREBIRD();
    QTemporaryDir folder;
    // The Firebird server creates the database files itself, so it needs write access to this
    // temporary folder.
    ASSERT_TRUE(fbtest::makeServerWritable(folder.path()));
    const struct {
        const char* name;
        QStringList setup;
        QString missing;
        // True where the table exists to hold the mark; it keeps markOf from querying a missing
        // table.
        bool marks;
    } cases[] = {
        {"no table", {}, QStringLiteral("ZORU_PDV_ENVIOS"), false},
        {"the first table, before ESTACAO",
         {QStringLiteral("CREATE TABLE ZORU_PDV_ENVIOS (ORDER_ID VARCHAR(100) NOT NULL, MARCA VARCHAR(40), "
                         "PEDIDOWEB INTEGER, MOMENTO TIMESTAMP, CONSTRAINT PK_ZORU_PDV_ENVIOS PRIMARY KEY "
                         "(ORDER_ID))")},
         QStringLiteral("ZORU_PDV_ENVIOS.ESTACAO"),
         true},
    };
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The counter separates the cases: RESTRITO1.FDB goes with diario1, RESTRITO2.FDB with
        // diario2.
        const QString db = folder.filePath(QStringLiteral("RESTRITO%1.FDB").arg(++n));
        fbtest::createFreshDatabase(db);
        FbConnection admin;
        fbtest::configure(admin, db);
        admin.open();
        for (const QString& sql : k.setup) {
            FbStatement s(admin);
            s.execute(sql);
        }
        const fbtest::DmlOnlyUser user(db);

        FbConnection c;
        user.configure(c);
        c.open();
        pos::PosWriter writer(c);
        pos::Journal journal(folder.filePath(QStringLiteral("diario%1").arg(n)));
        const postest::Order o = postest::pedidoPadrao(postest::uniqueOrderId());
        pos::JournalEntry first = pos::Journal::newEntry(o.zoruId, postest::posOrder(o));
        EXPECT_EQ(pos::handOffToPos(writer, journal, first, taken).outcome, pos::HandOffOutcome::Sent);

        // Taking the notice also clears it, which the second take below relies on.
        const QString notice = ownschema::takeNotice();
        EXPECT_TRUE(notice.contains(k.missing)) << qPrintable(notice);
        EXPECT_TRUE(notice.contains(QStringLiteral("privilege"), Qt::CaseInsensitive) ||
                    notice.contains(QStringLiteral("permission"), Qt::CaseInsensitive))
            << qPrintable(notice);
        EXPECT_FALSE(ownschema::readPresence(admin).missing().isEmpty()) << "the database was changed";

        // The same order under a new entry with its own token, so the refusal has to come from the
        // order and not from the token.
        pos::JournalEntry again = pos::Journal::newEntry(o.zoruId, postest::posOrder(o));
        EXPECT_EQ(pos::handOffToPos(writer, journal, again, taken).outcome, pos::HandOffOutcome::Duplicate);
        EXPECT_EQ(ownschema::takeNotice(), QString()) << "told once";
        EXPECT_EQ(fbtest::countOrderRows(admin, o.orderId), 1);
        EXPECT_EQ(journal.count(), 0);
        if (k.marks) {
            // The mark still carries the first token, so the refused attempt did not replace it.
            EXPECT_EQ(markOf(admin, o.orderId), first.token);
        }
        c.close();
        admin.close();
    }
}
