/* The program's own table in the suite's database (created by the program on first use, its
   missing columns added the same way; kept here for reference and for databases prepared by
   hand). One row per order id handed off: the hand-off's transaction locks the order's row, so
   two workstations never write one order at the same time, and marks it with the hand-off that
   wrote the order (MARCA, PEDIDOWEB) and the workstation it ran on (ESTACAO), so an order kept on
   a workstation is never written twice. The suite's own tables are untouched. */
CREATE TABLE ZORU_PDV_ENVIOS (
  ORDER_ID   VARCHAR(100) NOT NULL,
  MARCA      VARCHAR(40),
  PEDIDOWEB  INTEGER,
  MOMENTO    TIMESTAMP,
  ESTACAO    VARCHAR(30),
  CONSTRAINT PK_ZORU_PDV_ENVIOS PRIMARY KEY (ORDER_ID)
);
