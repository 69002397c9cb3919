// The program's own tables, each described once. To add a table: one entry below and its file in
// db/ (the same CREATE TABLE and CREATE INDEX statements, which a test compares); code that uses
// it asks ownschema::ensure() first and works with what the database has. To add a column to a
// table in use: append it to the entry and to the file; it must accept NULL or be
// "... DEFAULT x NOT NULL". A database gets the change at its first use by a program that knows
// it; programs that do not know it leave it alone.
#include "data/own_schema.h"

namespace ownschema {

const std::vector<Table>& tables()
{
    static const std::vector<Table> all{
        // One row per order handed off: locked by the hand-off's transaction, so two workstations
        // never write one order at once, and marked with the hand-off that wrote it.
        {"ZORU_PDV_ENVIOS",
         "zoru_pdv_envios.sql",
         {{"ORDER_ID", "VARCHAR(100) NOT NULL"},
          {"MARCA", "VARCHAR(40)"},
          {"PEDIDOWEB", "INTEGER"},
          {"MOMENTO", "TIMESTAMP"},
          {"ESTACAO", "VARCHAR(30)"}},
         {"CONSTRAINT PK_ZORU_PDV_ENVIOS PRIMARY KEY (ORDER_ID)"},
         {}},
    };
    return all;
}

} // namespace ownschema
