/* The program's own table in the suite's database (created by the program on first use; kept
   here for reference and for databases prepared by hand). One row per counter, named by its
   machine and the program's folder (BALCAO, which no copied file carries), updated at every
   refresh that got a list from the hub: its station name, when (the database server's clock)
   and its refresh interval in seconds, so the others can tell a counter that stopped receiving
   orders, and two counters showing one name are told apart. */
CREATE TABLE ZORU_BALCOES (
  BALCAO        VARCHAR(40) NOT NULL,
  ESTACAO       VARCHAR(30) NOT NULL,
  ULTIMA_LISTA  TIMESTAMP NOT NULL,
  INTERVALO     INTEGER NOT NULL,
  CONSTRAINT PK_ZORU_BALCOES PRIMARY KEY (BALCAO)
);
