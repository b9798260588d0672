/* What an invoice asks to be paid, and the row sources of the statistics.

   Callers filter the views on their date column and group by MONTHLY (the
   month number, 1 to 12, whatever the year); PERIODSTATS counts and sums the
   same rows, so the statistics windows and the charts always agree. */

SET TERM ^;

/* The amount due on an invoice, to the cent: a contract invoice's monthly
   amount (contract invoices carry no treatments), otherwise INVOICETOTAL,
   the charges and VAT of the treatments it carries. */
CREATE FUNCTION INVOICE_AMOUNT (INVOICE_NUMBER INTEGER) RETURNS DOUBLE PRECISION
AS
BEGIN
  RETURN (SELECT ROUND(IIF(I.ISCONTRACTINV = '1', COALESCE(I.CONTRACTAMOUNT, 0), I.INVOICETOTAL), 2)
          FROM INVOICE I WHERE I.INVNUMBER = :INVOICE_NUMBER);
END^

SET TERM ;^

/* Treatments and items given, at their charge and VAT. */
CREATE VIEW MONTHLYTREATMENTS (MONTHLY, TREATDATE, AMOUNT) AS
  SELECT CAST(EXTRACT(MONTH FROM DAT_) AS SMALLINT), DAT_,
         ROUND(COALESCE(CHARGE, 0) + COALESCE(VAT, 0), 2)
  FROM PATTREAT;

CREATE VIEW YEARLYTREATMENTS (MONTHLY, THEDATE, AMOUNT) AS
  SELECT MONTHLY, TREATDATE, AMOUNT FROM MONTHLYTREATMENTS;

/* Invoices raised, at the amount due. */
CREATE VIEW MONTHLYINVOICES (MONTHLY, TREATDATE, AMOUNT) AS
  SELECT CAST(EXTRACT(MONTH FROM DAT_) AS SMALLINT), DAT_,
         INVOICE_AMOUNT(INVNUMBER)
  FROM INVOICE;

/* Payments received: the amount applied to invoices plus any over-payment or
   logged amount, so credit later moved onto an invoice is not counted twice. */
CREATE VIEW MONTHLYPAYMENTS (MONTHLY, TREATDATE, AMOUNT) AS
  SELECT CAST(EXTRACT(MONTH FROM PAYDATE) AS SMALLINT), PAYDATE,
         ROUND(COALESCE(PAYAMOUNT, 0) + COALESCE(PAYOVER, 0), 2)
  FROM PAYMENT;

CREATE VIEW MONTHLYREGISTRATIONS (MONTHLY, TREATDATE) AS
  SELECT CAST(EXTRACT(MONTH FROM REG) AS SMALLINT), REG
  FROM PATPER;
