/* The program's own table in the suite's database (created by the program on first use; kept
   here for reference and for databases prepared by hand). One row per counter, updated at every
   refresh that got a list from the hub: when (the counter's clock) and its refresh interval in
   seconds, so the others can tell a counter that stopped receiving orders. */
CREATE TABLE ZORU_ESTACOES (
  ESTACAO       VARCHAR(30) NOT NULL,
  ULTIMA_LISTA  TIMESTAMP NOT NULL,
  INTERVALO     INTEGER NOT NULL,
  CONSTRAINT PK_ZORU_ESTACOES PRIMARY KEY (ESTACAO)
);
