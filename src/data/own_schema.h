#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

class FbConnection;

// The program's own tables in the suite's database. Each is described once, in
// data/own_tables.cpp, with a readable copy in db/ (a test holds the two equal). At first use on a
// database, ensure() adds whatever the database lacks: a missing table whole, a missing column or
// index of a table in use. Each change runs in a transaction of its own, so a refused one takes
// nothing else with it, and a change another workstation made a moment earlier is no error.
// A database where the program may not change the schema keeps what it has: the callers ask
// Presence what exists and work with that.
namespace ownschema {

struct Column {
    const char* name;
    // As in CREATE TABLE: "VARCHAR(30)", "INTEGER NOT NULL". A column added to a table already in
    // use must accept NULL or be "... DEFAULT x NOT NULL", since the table may hold rows (which
    // then read NULL, or x).
    const char* type;
};

struct Index {
    const char* name;
    const char* columns; // "ORDER_ID, MOMENTO"
    bool unique = false;
};

struct Table {
    const char* name;
    const char* file; // the readable copy, under db/
    std::vector<Column> columns;
    // Lines of CREATE TABLE after the columns ("CONSTRAINT PK_X PRIMARY KEY (A)"); only a new
    // table gets them, so a rule added later to a table in use is an index.
    std::vector<const char*> constraints;
    std::vector<Index> indexes;
};

// Every table of the program.
const std::vector<Table>& tables();
const Table* findTable(const QString& name);

// The statements that make the table as described, in order: CREATE TABLE, then each CREATE INDEX.
QStringList createStatements(const Table& t);
QString addColumnStatement(const Table& t, const Column& c);
QString createIndexStatement(const Table& t, const Index& i);

// What a database holds of the program's tables.
class Presence {
public:
    bool hasTable(const QString& table) const;
    bool hasColumn(const QString& table, const QString& column) const;
    // What the description has and the database lacks: "TABLE", "TABLE.COLUMN", "TABLE:INDEX".
    QStringList missing(const std::vector<Table>& described = ownschema::tables()) const;
    // Why the database refused a change (the server's words), empty when none was refused.
    QString refusal;

    // Names as the catalogue gives them, upper case and trimmed.
    QSet<QString> tables, columns, indexes; // columns "TABLE.COLUMN"
};

// Reads what the database holds of the described tables. Throws DbError.
Presence readPresence(FbConnection& c, const std::vector<Table>& described = tables());

// Adds what the database lacks of the described tables, each change in its own transaction, and
// gives back what exists afterwards. A change the server refuses (no right to alter the schema, a
// read-only database) is left out, its reason kept in the result; a change another connection
// made first is no failure. Runs outside any open transaction. Throws DbError when the catalogue
// cannot be read or the connection fails.
Presence bringUpToDate(FbConnection& c, const std::vector<Table>& described);

// bringUpToDate() with the program's tables, once per database for the life of the process (later
// calls cost nothing); what the server refused is told once through takeNotice().
Presence ensure(FbConnection& c);

// The message for the operator about changes the database refused, once per database and
// process; empty when there is nothing new to tell.
QString takeNotice();

} // namespace ownschema
