/* The program's own table in the suite's database (created by the program on first use; kept
   here for reference and for databases prepared by hand). One row per counter name, written at
   every refresh by older versions of the program (their own clock); the current version reads
   it for those counters and writes ZORU_BALCOES instead. */
CREATE TABLE ZORU_ESTACOES (
  ESTACAO       VARCHAR(30) NOT NULL,
  ULTIMA_LISTA  TIMESTAMP NOT NULL,
  INTERVALO     INTEGER NOT NULL,
  CONSTRAINT PK_ZORU_ESTACOES PRIMARY KEY (ESTACAO)
);
