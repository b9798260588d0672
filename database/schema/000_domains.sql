/* Value kinds shared by every table. Text columns are VARCHAR(N) rather than
   CHAR(N): callers compare stored values such as 'Active' and 'Yes' exactly,
   and CHAR would pad them with blanks. */

/* A flag holds '1' (yes) or '0' (no). */
CREATE DOMAIN FLAG AS VARCHAR(1);

/* Money stays double precision (stored data and imports rely on it); the
   procedures round every amount they add, compare or return to the cent. */
CREATE DOMAIN MONEY AS DOUBLE PRECISION;

CREATE DOMAIN MEMO AS BLOB SUB_TYPE TEXT;
CREATE DOMAIN BYTES AS BLOB SUB_TYPE BINARY;
