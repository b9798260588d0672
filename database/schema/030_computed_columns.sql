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

/* The net total of the treatments carrying the invoice's number; it follows
   treatments put on or taken off the invoice without a write to INVOICE.
   VAT is shown under it on the document and is part of the amount due
   (see INVOICE_AMOUNT). */
ALTER TABLE INVOICE ADD INVOICETOTAL COMPUTED BY (
  (SELECT ROUND(COALESCE(SUM(T.CHARGE), 0), 2) FROM PATTREAT T
    WHERE T.INVNUMBER = INVOICE.INVNUMBER));

/* The amounts of the payments recorded against the invoice. */
ALTER TABLE INVOICE ADD PAYMENTSMADE COMPUTED BY (
  (SELECT ROUND(COALESCE(SUM(P.PAYAMOUNT), 0), 2) FROM PAYMENT P
    WHERE P.INVNUMBER = INVOICE.INVNUMBER));

ALTER TABLE INCSUB ADD TOTAL2 COMPUTED BY (
  ROUND(COALESCE(AMOUNT, 0) + COALESCE(VAT, 0), 2));
