/* The database's own rules: the exceptions callers recognise by name, and the
   triggers that keep invoices, practitioner payments, the waiting list and
   the diary's listeners right for every caller.

   None of them changes data when a row is inserted, so copying every
   table's rows into a fresh master (the rebuilds) leaves the rows as they
   were. */

CREATE EXCEPTION PAYMENTS_FOUND
  'Payments have been found for this invoice. Unpay the invoice before deleting it.';

CREATE EXCEPTION INCORRECT_PAYMENT
  'This treatment is not fully paid and cannot be paid to the practitioner.';

SET TERM ^;

CREATE TRIGGER INVOICE_REFUSE_PAID_DELETE FOR INVOICE
ACTIVE BEFORE DELETE POSITION 0 AS
BEGIN
  IF (EXISTS (SELECT 1 FROM PAYMENT WHERE INVNUMBER = OLD.INVNUMBER)) THEN
    EXCEPTION PAYMENTS_FOUND;
END^

/* A deleted invoice's treatments become uninvoiced again. */
CREATE TRIGGER INVOICE_RELEASE_TREATMENTS FOR INVOICE
ACTIVE AFTER DELETE POSITION 0 AS
BEGIN
  UPDATE PATTREAT SET INVNUMBER = NULL WHERE INVNUMBER = OLD.INVNUMBER;
END^

/* A practitioner may be paid for a treatment only once it is fully paid:
   its invoice is settled, or what was received against the line covers its
   charge and VAT. */
CREATE TRIGGER PRACPAYMENTS_REFUSE_UNPAID FOR PRACPAYMENTS
ACTIVE BEFORE UPDATE POSITION 0 AS
BEGIN
  IF (NEW.PTOC = '1' AND OLD.PTOC IS DISTINCT FROM '1' AND NOT EXISTS (
        SELECT 1 FROM PATTREAT T
        LEFT JOIN INVOICE I ON I.INVNUMBER = T.INVNUMBER
        WHERE T.TREATNUM = NEW.TREATNUM
          AND (I.DATEPAID IS NOT NULL
               OR ROUND(COALESCE(T.AMOUNT, 0), 2)
                  >= ROUND(COALESCE(T.CHARGE, 0) + COALESCE(T.VAT, 0), 2)))) THEN
    EXCEPTION INCORRECT_PAYMENT;
END^

/* An entry leaving the waiting list goes to the archive under a fresh key of
   the archive's own (passing over keys already taken by rows copied in with
   their keys), so the delete never fails on a clash with an earlier entry. */
CREATE TRIGGER WAITLIST_ARCHIVE FOR WAITLIST
ACTIVE AFTER DELETE POSITION 0 AS
  DECLARE ARCHIVE_KEY INTEGER;
BEGIN
  ARCHIVE_KEY = NEXT VALUE FOR GEN_WAITLIST2;
  WHILE (EXISTS (SELECT 1 FROM WAITLIST2 WHERE WAITNUM = :ARCHIVE_KEY)) DO
    ARCHIVE_KEY = NEXT VALUE FOR GEN_WAITLIST2;
  INSERT INTO WAITLIST2 (WAITNUM, TITLE, FIRST, MIDDLE, SURNAME, ADD1, ADD2,
      ADD3, ADD4, POSTCODE, TEL1, TEL2, DOB, DAT_, DIAGNOSIS, DOCNUMBER, GROU_,
      URGENT)
    VALUES (:ARCHIVE_KEY, OLD.TITLE, OLD.FIRST, OLD.MIDDLE,
      OLD.SURNAME, OLD.ADD1, OLD.ADD2, OLD.ADD3, OLD.ADD4, OLD.POSTCODE,
      OLD.TEL1, OLD.TEL2, OLD.DOB, OLD.DAT_, OLD.DIAGNOSIS, OLD.DOCNUMBER,
      OLD.GROU_, OLD.URGENT);
END^

CREATE TRIGGER DIARYTWO_CHANGED FOR DIARYTWO
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0 AS
BEGIN
  POST_EVENT 'Diary_Updated';
END^

SET TERM ;^
