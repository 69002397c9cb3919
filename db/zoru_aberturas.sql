/* The program's own table in the suite's database (created by the program on first use; kept
   here for reference and for databases prepared by hand). One row per order and counter that
   loaded it, updated at each load (the database server's clock), so another counter loading the same
   order sees who else has it open. Each counter drops its own rows older than a day. */
CREATE TABLE ZORU_ABERTURAS (
  ORDER_ID  VARCHAR(100) NOT NULL,
  ESTACAO   VARCHAR(30) NOT NULL,
  MOMENTO   TIMESTAMP NOT NULL,
  CONSTRAINT PK_ZORU_ABERTURAS PRIMARY KEY (ORDER_ID, ESTACAO)
);
CREATE INDEX IX_ZORU_ABERTURAS_ESTACAO ON ZORU_ABERTURAS (ESTACAO, MOMENTO);
