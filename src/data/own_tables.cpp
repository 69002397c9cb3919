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
        // One row per order printed by itself in the pharmacy: the counter that inserts it first
        // prints it. IMPRESSO 0 is a claim whose printout is under way: a lease held by the
        // counter BALCAO under TOKEN until VALIDADE, every time the database server's.
        {"ZORU_IMPRESSOES",
         "zoru_impressoes.sql",
         {{"ORDER_ID", "VARCHAR(100) NOT NULL"},
          {"ESTACAO", "VARCHAR(30) NOT NULL"},
          {"MOMENTO", "TIMESTAMP NOT NULL"},
          {"IMPRESSO", "SMALLINT DEFAULT 0 NOT NULL"},
          {"BALCAO", "VARCHAR(40)"},
          {"TOKEN", "VARCHAR(40)"},
          {"VALIDADE", "TIMESTAMP"}},
         {"CONSTRAINT PK_ZORU_IMPRESSOES PRIMARY KEY (ORDER_ID)"},
         {}},
        // One row per counter name, written by older versions of the program (read, never written).
        {"ZORU_ESTACOES",
         "zoru_estacoes.sql",
         {{"ESTACAO", "VARCHAR(30) NOT NULL"},
          {"ULTIMA_LISTA", "TIMESTAMP NOT NULL"},
          {"INTERVALO", "INTEGER NOT NULL"}},
         {"CONSTRAINT PK_ZORU_ESTACOES PRIMARY KEY (ESTACAO)"},
         {}},
        // One row per cancellation on the hub of an order already sent or printed: noticed (by
        // ESTACAO/BALCAO at MOMENTO), last shown (where, when), acknowledged (by whom, when).
        // Told at every counter until a person acknowledges it at one of them.
        {"ZORU_CANCELAMENTOS",
         "zoru_cancelamentos.sql",
         {{"ORDER_ID", "VARCHAR(100) NOT NULL"},
          {"ZORU_ID", "VARCHAR(100) NOT NULL"},
          {"STATUS", "VARCHAR(30)"},
          {"ENVIADO", "CHAR(1)"},
          {"MOMENTO", "TIMESTAMP"},
          {"ESTACAO", "VARCHAR(30)"},
          {"BALCAO", "VARCHAR(40)"},
          {"FEITO_EM", "TIMESTAMP"},
          {"EXIBIDO_EM", "TIMESTAMP"},
          {"EXIBIDO_POR", "VARCHAR(30)"},
          {"CIENTE_EM", "TIMESTAMP"},
          {"CIENTE_POR", "VARCHAR(30)"}},
         {"CONSTRAINT PK_ZORU_CANCELAMENTOS PRIMARY KEY (ORDER_ID, ZORU_ID)"},
         {}},
        // One row per counter (its machine and folder), updated at every refresh that got a list,
        // on the database server's clock: the pharmacy's heartbeat.
        {"ZORU_BALCOES",
         "zoru_balcoes.sql",
         {{"BALCAO", "VARCHAR(40) NOT NULL"},
          {"ESTACAO", "VARCHAR(30) NOT NULL"},
          {"ULTIMA_LISTA", "TIMESTAMP NOT NULL"},
          {"INTERVALO", "INTEGER NOT NULL"}},
         {"CONSTRAINT PK_ZORU_BALCOES PRIMARY KEY (BALCAO)"},
         {}},
        // One row per order and counter that loaded it, updated at each load: who else has it open.
        {"ZORU_ABERTURAS",
         "zoru_aberturas.sql",
         {{"ORDER_ID", "VARCHAR(100) NOT NULL"},
          {"ESTACAO", "VARCHAR(30) NOT NULL"},
          {"MOMENTO", "TIMESTAMP NOT NULL"}},
         {"CONSTRAINT PK_ZORU_ABERTURAS PRIMARY KEY (ORDER_ID, ESTACAO)"},
         {{"IX_ZORU_ABERTURAS_ESTACAO", "ESTACAO, MOMENTO"}}},
    };
    return all;
}

} // namespace ownschema
