#pragma once

#include <QString>
#include <gtest/gtest.h>
#include <vector>

class FbConnection;

// The Firebird server that scripts/test starts for the tests (scripts/services/firebird) and
// tells about through ZORU_TEST_FB_* variables. Without them (a plain developer build) the tests
// that need it are skipped; with them, a server that cannot be reached fails those tests.
namespace fbtest {

bool configured();
bool reachable();
QString host();
QString password();
QString database();     // ISO8859_1
QString databaseNone(); // text columns of character set NONE

// Gives the connection the parameters of the test server and the database.
void configure(FbConnection& c, const QString& db, const QString& server = host(),
               const QString& pass = password());

// Lets the server's user create files in the folder (tests create databases in temp folders).
bool makeServerWritable(const QString& dir);

// Creates a database with the suite's two tables (db/schema.sql) at `path`, in a folder the server
// may write, so a test's rows are the only ones in it. Throws ZoruError.
void createFreshDatabase(const QString& path, const QString& server = host(),
                         const QString& pass = password());

// A user of the server who may read and write the rows of the database's tables (the suite's and
// any other present when it is made) and nothing more: no right to create or alter a table, as a
// pharmacy's restricted login. Dropped from the server when it goes.
class DmlOnlyUser {
public:
    explicit DmlOnlyUser(const QString& database);
    ~DmlOnlyUser();
    DmlOnlyUser(const DmlOnlyUser&) = delete;
    DmlOnlyUser& operator=(const DmlOnlyUser&) = delete;
    // The connection's parameters for the database, as this user.
    void configure(FbConnection& c) const;

private:
    QString m_database, m_name, m_password;
};

// A marker unique to this run, for rows that tests running in parallel must not see.
QString uniqueMarker(int length = 10);

// An order row of PEDIDOSWEB as a hand-off leaves it, with what the history reads. An empty
// `cliente` or a null `cancelado` is written as NULL; an empty `nome` takes `cliente`.
struct HandOffRow {
    QString ciradoEm; // the hand-off's moment, "MM-dd-yyyy  HH:mm:ss"
    QString orderId;
    QString cliente;
    QString nome;
    double total = 0;
    const char* cancelado = "N";
    QString hubCode; // ID
};
void insertHandOffs(FbConnection& c, const std::vector<HandOffRow>& rows);

// How many PEDIDOSWEB rows carry the order id.
int countOrderRows(FbConnection& c, const QString& orderId);

} // namespace fbtest

#define ZORU_REQUIRE_FIREBIRD()                                                                              \
    do {                                                                                                     \
        if (!fbtest::configured())                                                                           \
            GTEST_SKIP() << "ZORU_TEST_FB_HOST not set: no test Firebird server";                            \
        ASSERT_TRUE(fbtest::reachable())                                                                     \
            << "Firebird test server not reachable at " << qPrintable(fbtest::host());                       \
    } while (0)
