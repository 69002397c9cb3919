/* The program's own table in the suite's database (created by the program on first use; kept
   here for reference and for databases prepared by hand). One row per order printed by itself
   in the pharmacy: the counter that inserts it first prints the order, the others skip it.
   IMPRESSO 0 is a claim whose printout is under way, a lease: held by the counter BALCAO (its
   machine and folder) under TOKEN until VALIDADE, renewed while it works, confirmed on TOKEN
   right before the printer, given back when the printer refuses it, taken over by another
   counter only once VALIDADE has passed. IMPRESSO 2 is a printout by "Imprimir Pedido": it counts
   for the order's cancellation, and a claim takes the row over. MOMENTO and VALIDADE are the
   database server's clock. */
CREATE TABLE ZORU_IMPRESSOES (
  ORDER_ID   VARCHAR(100) NOT NULL,
  ESTACAO    VARCHAR(30) NOT NULL,
  MOMENTO    TIMESTAMP NOT NULL,
  IMPRESSO   SMALLINT DEFAULT 0 NOT NULL,
  BALCAO     VARCHAR(40),
  TOKEN      VARCHAR(40),
  VALIDADE   TIMESTAMP,
  CONSTRAINT PK_ZORU_IMPRESSOES PRIMARY KEY (ORDER_ID)
);
