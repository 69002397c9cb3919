/* The program's own table of cancellations (created by the program on first use; kept here for
   reference and for databases prepared by hand). One row per order and cancellation entry of the
   hub's feed (ZORU_ID) for an order that had already been sent to the point of sale (ENVIADO
   'S') or printed ('N', FEITO_EM when either happened) when the hub cancelled it. Its states,
   every time the database server's: noticed (ESTACAO and BALCAO at MOMENTO), last shown
   (EXIBIDO_POR at EXIBIDO_EM), acknowledged by a person (CIENTE_POR at CIENTE_EM). Until it is
   acknowledged the noticing counter shows it at every refresh, and every other counter too once
   it has waited longer than a polling interval (or a minute). A row without BALCAO was written
   by an older version, which told it at once: settled. */
CREATE TABLE ZORU_CANCELAMENTOS (
  ORDER_ID     VARCHAR(100) NOT NULL,
  ZORU_ID      VARCHAR(100) NOT NULL,
  STATUS       VARCHAR(30),
  ENVIADO      CHAR(1),
  MOMENTO      TIMESTAMP,
  ESTACAO      VARCHAR(30),
  BALCAO       VARCHAR(40),
  FEITO_EM     TIMESTAMP,
  EXIBIDO_EM   TIMESTAMP,
  EXIBIDO_POR  VARCHAR(30),
  CIENTE_EM    TIMESTAMP,
  CIENTE_POR   VARCHAR(30),
  CONSTRAINT PK_ZORU_CANCELAMENTOS PRIMARY KEY (ORDER_ID, ZORU_ID)
);
