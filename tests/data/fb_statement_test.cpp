/*
 * Runs FbStatement against a live Firebird server: named binding, repeated execution, conversions
 * done by the server, blobs, errors and transactions. The fixture gives each test an open
 * connection and one statement, q, on it. The helpers insert an order through q and read it back
 * through the same q, so a test takes the returned CODIGO before it selects. Orders are found by a
 * marker drawn for the test, because committed rows are not deleted here and a plain count would
 * include them.
 */
#include "common/errors.h"
#include "data/fb_connection.h"
#include "data/fb_statement.h"
#include "support/firebird_env.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <gtest/gtest.h>
#include <memory>

namespace {

// CLIENTE stands twice, for the CLIENTE and NOME columns, so nine names fill ten positions.
// RETURNING makes the insert yield one row, from which the generated CODIGO is read.
const char* kInsertPedido =
    "INSERT INTO PEDIDOSWEB (CODIGO, ORDER_ID, CLIENTE, NOME, ENDERECO, NUMERO, DATA, HORA, CIRADO_EM, "
    "VALORTOTAL, JSON, WEBAPP, CANCELADO) VALUES (GEN_ID(GEN_PEDIDOSWEB_ID, 1), :ORDERID, :CLIENTE, "
    ":CLIENTE, "
    ":ENDERECO, :NUMERO, :DATA, :HORA, :CIRADO, :VALORTOTAL, :JSON, 1, 'N') RETURNING CODIGO";

class FbStatementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZORU_REQUIRE_FIREBIRD();
        open(fbtest::database());
    }

    // Replaces both the connection and the statement, so a test can call it again to move to
    // another database. The statement is built last because it needs the connection it runs on.
    void open(const QString& db)
    {
        conn = std::make_unique<FbConnection>();
        fbtest::configure(*conn, db);
        conn->open();
        q = std::make_unique<FbStatement>(*conn);
    }

    // Binds a complete order row; the test then changes what it checks.
    void bindPedido(FbStatement& s, const QString& orderId)
    {
        s.setText(QStringLiteral("ORDERID"), orderId);
        s.setText(QStringLiteral("CLIENTE"), QStringLiteral("Maria"));
        s.setText(QStringLiteral("ENDERECO"), QStringLiteral("Rua A"));
        s.setText(QStringLiteral("NUMERO"), QStringLiteral("12"));
        // The date texts are month first: this one means 5 March, and would be 3 May if read day
        // first. CIRADO has day 25, which fits only one reading.
        s.setText(QStringLiteral("DATA"), QStringLiteral("03-05-2024"));
        s.setText(QStringLiteral("HORA"), QStringLiteral("14:07:09"));
        s.setText(QStringLiteral("CIRADO"), QStringLiteral("03-25-2024  14:07:09"));
        s.setCurrency(QStringLiteral("VALORTOTAL"), 1234.56);
        s.setBlobText(QStringLiteral("JSON"), QStringLiteral("{}"));
    }

    // With no transaction started by the test, the row is committed at once: a later rollback does
    // not remove it. Inside a transaction it shares that transaction's fate.
    qint64 insertPedido(const QString& orderId)
    {
        q->prepare(QString::fromLatin1(kInsertPedido));
        bindPedido(*q, orderId);
        q->execute();
        return q->asInt(QStringLiteral("CODIGO"));
    }

    // The row of that order, all columns.
    void selectPedido(const QString& orderId)
    {
        // The server itself turns the amount into text and counts the blob's bytes, so these two
        // columns show what is stored without the client's conversions in between.
        q->prepare(QStringLiteral("SELECT P.*, CAST(VALORTOTAL AS VARCHAR(30)) AS VALOR_TEXTO, "
                                  "OCTET_LENGTH(JSON) AS JSON_BYTES FROM PEDIDOSWEB P WHERE ORDER_ID = :ID"));
        q->setText(QStringLiteral("ID"), orderId);
        q->execute();
        // A failed ASSERT leaves only this helper, not the test that called it; the test's own
        // checks still run afterwards.
        ASSERT_EQ(q->rowCount(), 1);
    }

    // Members are destroyed in reverse order, so q goes before the connection it refers to. Keep
    // conn declared first.
    std::unique_ptr<FbConnection> conn;
    std::unique_ptr<FbStatement> q;
};

TEST_F(FbStatementTest, PreparedOnceRunsTwiceWithNamedValuesAndReturnsTheNewKey)
{
    const QString a = fbtest::uniqueMarker(), b = fbtest::uniqueMarker();
    q->prepare(QString::fromLatin1(kInsertPedido));
    // Names come in order of first appearance, and the repeated CLIENTE is listed once.
    EXPECT_EQ(q->paramNames(), (QStringList{"ORDERID", "CLIENTE", "ENDERECO", "NUMERO", "DATA", "HORA",
                                            "CIRADO", "VALORTOTAL", "JSON"}));
    bindPedido(*q, a);
    q->execute();
    ASSERT_EQ(q->rowCount(), 1);
    const qint64 first = q->asInt(QStringLiteral("CODIGO"));
    // No second prepare: new values are bound to the same prepared insert, and the later setText
    // replaces the "Maria" that bindPedido has just set.
    bindPedido(*q, b);
    q->setText(QStringLiteral("CLIENTE"), QStringLiteral("José"));
    q->execute();
    const qint64 second = q->asInt(QStringLiteral("CODIGO"));
    EXPECT_GT(first, 0);
    // Only the order of the keys is checked, not first + 1, since other users of the generator may
    // take numbers in between.
    EXPECT_GT(second, first);

    selectPedido(b);
    EXPECT_EQ(q->asInt(QStringLiteral("CODIGO")), second);
    // One name used twice fills both columns.
    EXPECT_EQ(q->asString(QStringLiteral("CLIENTE")), QStringLiteral("José"));
    EXPECT_EQ(q->asString(QStringLiteral("NOME")), QStringLiteral("José"));
    EXPECT_EQ(q->asString(QStringLiteral("CANCELADO")), QStringLiteral("N"));
}

TEST_F(FbStatementTest, ServerConvertsMonthFirstTextsAndKeepsMoneyExact)
{
    const QString id = fbtest::uniqueMarker();
    insertPedido(id);
    selectPedido(id);
    EXPECT_EQ(q->value(QStringLiteral("DATA")).toDate(), QDate(2024, 3, 5));
    EXPECT_EQ(q->value(QStringLiteral("HORA")).toTime(), QTime(14, 7, 9));
    EXPECT_EQ(q->value(QStringLiteral("CIRADO_EM")).toDateTime(),
              QDateTime(QDate(2024, 3, 25), QTime(14, 7, 9)));
    // The cast shows the column's four decimals, so an amount that had picked up a binary rounding
    // error within them would differ here. The double comparison below allows for tiny differences
    // and could not show that.
    EXPECT_EQ(q->asString(QStringLiteral("VALOR_TEXTO")), QStringLiteral("1234.5600"));
    EXPECT_DOUBLE_EQ(q->asDouble(QStringLiteral("VALORTOTAL")), 1234.56);
}

TEST_F(FbStatementTest, IntegerDoubleAndNullReachTheirColumns)
{
    const QString id = fbtest::uniqueMarker();
    q->prepare(QString::fromLatin1(kInsertPedido));
    bindPedido(*q, id);
    // An integer replaces the text "12" bound before. Zero must arrive as "0" and not as null,
    // which is what ENDERECO checks beside it.
    q->setInt(QStringLiteral("NUMERO"), 0);
    q->setNull(QStringLiteral("ENDERECO"));
    q->execute();
    const qint64 pedido = q->asInt(QStringLiteral("CODIGO"));

    FbStatement item(*conn);
    item.prepare(QStringLiteral("INSERT INTO PEDIDOSWEBITENS (CODIGO, PEDIDOWEB, VALORUNITARIO, RESPONSAVEL) "
                                "VALUES (GEN_ID(GEN_PEDIDOSWEBITENS_ID, 1), :PEDIDO, :VALOR, NULL)"));
    item.setInt(QStringLiteral("PEDIDO"), pedido);
    item.setDouble(QStringLiteral("VALOR"), 2.5);
    item.execute();
    // An insert without RETURNING yields no row.
    EXPECT_EQ(item.rowCount(), 0);

    selectPedido(id);
    EXPECT_EQ(q->asString(QStringLiteral("NUMERO")), QStringLiteral("0"));
    EXPECT_TRUE(q->isNull(QStringLiteral("ENDERECO")));
    // The same statement object takes a new SQL text; its parameter is now P, and PEDIDO and VALOR
    // no longer apply.
    item.prepare(
        QStringLiteral("SELECT VALORUNITARIO, RESPONSAVEL FROM PEDIDOSWEBITENS WHERE PEDIDOWEB = :P"));
    item.setInt(QStringLiteral("P"), pedido);
    item.execute();
    ASSERT_EQ(item.rowCount(), 1);
    EXPECT_DOUBLE_EQ(item.asDouble(QStringLiteral("VALORUNITARIO")), 2.5);
    EXPECT_TRUE(item.isNull(QStringLiteral("RESPONSAVEL")));
}

TEST_F(FbStatementTest, TextOfAHundredKilobytesGoesIntoABlob)
{
    const QString id = fbtest::uniqueMarker();
    QString json;
    // Each piece carries the length reached so far, so the pieces differ and a lost, repeated or
    // swapped part of the blob would show in the comparison. The loop stops at the first length of
    // 102400 characters or more.
    while (json.size() < 100 * 1024)
        json += QStringLiteral("{\"name\":\"Conceição %1\"},").arg(json.size());
    q->prepare(QString::fromLatin1(kInsertPedido));
    bindPedido(*q, id);
    q->setBlobText(QStringLiteral("JSON"), json);
    q->execute();

    selectPedido(id);
    EXPECT_EQ(q->asString(QStringLiteral("JSON")), json);
    // One byte per character: Latin-1 in the file.
    EXPECT_EQ(q->asInt(QStringLiteral("JSON_BYTES")), json.size());
}

TEST_F(FbStatementTest, MissingOrUnknownParameterAndBadValuesRaiseDbError)
{
    q->prepare(QString::fromLatin1(kInsertPedido));
    // An unknown name fails when it is bound, before anything is executed.
    EXPECT_THROW(q->setText(QStringLiteral("NAOEXISTE"), QStringLiteral("x")), DbError);
    q->setText(QStringLiteral("ORDERID"), QStringLiteral("1"));
    // Only ORDERID has a value, and the other eight names make execute fail. The statement stays
    // usable: the bindings below complete it without another prepare.
    EXPECT_THROW(q->execute(), DbError);

    const QString id = fbtest::uniqueMarker();
    bindPedido(*q, id);
    // Neither 31 can be a month, so no reading of the text is a date. Binding accepts it as text,
    // and the error comes only from execute, with the server's wording.
    q->setText(QStringLiteral("DATA"), QStringLiteral("31-31-2024"));
    try {
        q->execute();
        FAIL() << "a date the server cannot read must fail";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("conversion"), Qt::CaseInsensitive)) << e.what();
    }
    EXPECT_EQ(fbtest::countOrderRows(*conn, id), 0);
}

TEST_F(FbStatementTest, RollbackLeavesNothingAndCommitShowsRowsToOthers)
{
    FbConnection other;
    fbtest::configure(other, fbtest::database());
    other.open();

    const QString undone = fbtest::uniqueMarker(), kept = fbtest::uniqueMarker();
    conn->startTransaction();
    insertPedido(undone);
    // The transaction sees its own uncommitted row, so the 0 after the rollback proves that the
    // row was there and was undone.
    EXPECT_EQ(fbtest::countOrderRows(*conn, undone), 1);
    conn->rollback();
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(fbtest::countOrderRows(*conn, undone), 0);

    conn->startTransaction();
    insertPedido(kept);
    // The second connection counts before and after the commit. The change from 0 to 1 also shows
    // that its earlier count does not pin it to an old view of the data.
    EXPECT_EQ(fbtest::countOrderRows(other, kept), 0);
    conn->commit();
    EXPECT_EQ(fbtest::countOrderRows(other, kept), 1);
}

// A read-only transaction reads what is committed and the server refuses any change made in it.
TEST_F(FbStatementTest, ReadOnlyTransactionReadsButTheServerRefusesChanges)
{
    const QString id = fbtest::uniqueMarker();
    // Inserted before the transaction starts, so it is already committed: the read-only
    // transaction can see it, and the rollback at the end leaves it in place.
    insertPedido(id);
    conn->startTransaction(FbConnection::Access::ReadOnly);
    EXPECT_EQ(fbtest::countOrderRows(*conn, id), 1);
    try {
        insertPedido(fbtest::uniqueMarker());
        FAIL() << "a write in a read-only transaction must fail";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("read-only"))) << e.what();
    }
    conn->rollback();
    EXPECT_EQ(fbtest::countOrderRows(*conn, id), 1);
}

TEST_F(FbStatementTest, FailingStatementInsideTransactionThenRollback)
{
    const QString id = fbtest::uniqueMarker();
    conn->startTransaction();
    const qint64 codigo = insertPedido(id);
    FbStatement dup(*conn);
    dup.prepare(QStringLiteral("INSERT INTO PEDIDOSWEB (CODIGO, ORDER_ID) VALUES (:C, :ID)"));
    // Reusing the CODIGO just returned, and the same ORDER_ID, guarantees a key violation whatever
    // number the generator gave.
    dup.setInt(QStringLiteral("C"), codigo);
    dup.setText(QStringLiteral("ID"), id);
    try {
        dup.execute();
        FAIL() << "a duplicate key must fail";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("PRIMARY or UNIQUE KEY"))) << e.what();
    }
    // A failing statement does not end the transaction. The caller still has to roll back, and
    // that also undoes the first insert, which had succeeded.
    EXPECT_TRUE(conn->inTransaction());
    conn->rollback();
    EXPECT_EQ(fbtest::countOrderRows(*conn, id), 0);
    // The connection goes on working.
    insertPedido(id);
    EXPECT_EQ(fbtest::countOrderRows(*conn, id), 1);
}

// Old suite databases have text columns of character set NONE; both kinds must get single bytes.
TEST_F(FbStatementTest, TextsAreStoredAsLatin1Bytes)
{
    for (const QString& db : {fbtest::database(), fbtest::databaseNone()}) {
        SCOPED_TRACE(qPrintable(db));
        // SetUp has already opened the first database; opening here again gives both passes the
        // same start, with a new connection and statement.
        open(db);
        const QString id = fbtest::uniqueMarker();
        q->prepare(QString::fromLatin1(kInsertPedido));
        bindPedido(*q, id);
        // ç and ã exist in Latin-1, the euro sign does not, so one text covers both the exact and
        // the replaced character.
        q->setText(QStringLiteral("CLIENTE"), QStringLiteral("Conceição €"));
        q->setBlobText(QStringLiteral("JSON"), QStringLiteral("{\"c\":\"ação\"}"));
        q->execute();

        // The cast to OCTETS returns the stored bytes with no character set conversion, so a wrong
        // encoding cannot be hidden by being converted back on reading.
        q->prepare(QStringLiteral(
            "SELECT CLIENTE, JSON, CAST(CLIENTE AS VARCHAR(80) CHARACTER SET OCTETS) AS BYTES, "
            "OCTET_LENGTH(JSON) AS JSON_BYTES FROM PEDIDOSWEB WHERE ORDER_ID = :ID"));
        q->setText(QStringLiteral("ID"), id);
        q->execute();
        ASSERT_EQ(q->rowCount(), 1);
        // A character that Latin-1 cannot hold arrives as "?".
        EXPECT_EQ(q->value(QStringLiteral("BYTES")).toByteArray(), QByteArray("Concei\xE7\xE3o ?"));
        EXPECT_EQ(q->asString(QStringLiteral("CLIENTE")), QStringLiteral("Conceição ?"));
        EXPECT_EQ(q->asString(QStringLiteral("JSON")), QStringLiteral("{\"c\":\"ação\"}"));
        // The text has 12 characters, ç and ã among them; stored as UTF-8 it would take 14 bytes.
        EXPECT_EQ(q->asInt(QStringLiteral("JSON_BYTES")), 12);
    }
}

} // namespace
