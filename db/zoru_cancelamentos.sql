/* The program's own table of cancellations told (created by the program on first use; kept here
   for reference and for databases prepared by hand). One row per order and cancellation entry of
   the hub's feed (ZORU_ID) for an order that had already been sent to the point of sale
   (ENVIADO 'S') or printed ('N') when the hub cancelled it: the counter that tells the operator
   writes it first, so the message comes once, whichever counter sees it and after a restart. */
CREATE TABLE ZORU_CANCELAMENTOS (
  ORDER_ID   VARCHAR(100) NOT NULL,
  ZORU_ID    VARCHAR(100) NOT NULL,
  STATUS     VARCHAR(30),
  ENVIADO    CHAR(1),
  MOMENTO    TIMESTAMP,
  ESTACAO    VARCHAR(30),
  CONSTRAINT PK_ZORU_CANCELAMENTOS PRIMARY KEY (ORDER_ID, ZORU_ID)
);
