/* The five columns the database computes. They are never written, and the
   routines that copy rows between practice databases leave them out by name
   (see database/schema.h). Sums give 0, not null, when there is nothing to
   sum, and are rounded to the cent. */

/* The client's number of treatments, for the treatment-quota warning. */
ALTER TABLE PATPER ADD TREATCOUNT COMPUTED BY (
  (SELECT COUNT(*) FROM PATTREAT T WHERE T.ACCNUMBER = PATPER.ACCNUMBER));

/* What the practitioner has been paid for this treatment. */
ALTER TABLE PATTREAT ADD AMOUNTPHYPAID COMPUTED BY (
  (SELECT ROUND(COALESCE(SUM(P.AMOUNTPAID), 0), 2) FROM PRACPAYMENTS P
    WHERE P.TREATNUM = PATTREAT.TREATNUM AND P.PTOC = '1'));

/* The gross total of the treatments carrying the invoice's number, their
   charges and VAT (a missing VAT as none): what is owed on the invoice before
   payments, so INVOICETOTAL less PARTPAID is the amount still open wherever
   it is read. It follows treatments put on or taken off the invoice without
   a write to INVOICE. A document that shows the net lines and the VAT apart
   sums the lines itself. */
ALTER TABLE INVOICE ADD INVOICETOTAL COMPUTED BY (
  (SELECT ROUND(COALESCE(SUM(COALESCE(T.CHARGE, 0) + COALESCE(T.VAT, 0)), 0), 2) FROM PATTREAT T
    WHERE T.INVNUMBER = INVOICE.INVNUMBER));

/* The amounts of the payments recorded against the invoice. */
ALTER TABLE INVOICE ADD PAYMENTSMADE COMPUTED BY (
  (SELECT ROUND(COALESCE(SUM(P.PAYAMOUNT), 0), 2) FROM PAYMENT P
    WHERE P.INVNUMBER = INVOICE.INVNUMBER));

ALTER TABLE INCSUB ADD TOTAL2 COMPUTED BY (
  ROUND(COALESCE(AMOUNT, 0) + COALESCE(VAT, 0), 2));
