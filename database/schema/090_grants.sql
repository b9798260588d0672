/* What the users of the server may do in the practice. The windows need
   every user to read and write the practice's tables and to use its
   procedures, functions, generators and exceptions, so PUBLIC has them, but
   for what is kept for the practice's administrators, which only the role
   PRACTICE_ADMINISTRATOR holds (and SYSDBA, who holds everything):
   - writing the rights table SEC (everyone reads it): no user gives himself
     rights with another tool;
   - the procedures that act on the whole practice: CLEAR_PRACTICE.
   A practice made from this master keeps these grants, and so does a
   practice that the metadata update rebuilds from it; the program runs the
   same block on a restored practice. Running it again changes nothing. */

SET TERM ^;

EXECUTE BLOCK AS
  DECLARE WHAT VARCHAR(30);
  DECLARE NAME VARCHAR(63);
  DECLARE KEPT VARCHAR(80);
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$ROLES WHERE RDB$ROLE_NAME = 'PRACTICE_ADMINISTRATOR')) THEN
    EXECUTE STATEMENT 'CREATE ROLE PRACTICE_ADMINISTRATOR';

  /* What is kept for the administrators (when the practice has it). */
  FOR SELECT 'INSERT, UPDATE, DELETE, REFERENCES ON', 'SEC' FROM RDB$DATABASE
      UNION ALL
      SELECT 'EXECUTE ON PROCEDURE', 'CLEAR_PRACTICE' FROM RDB$DATABASE
      INTO :KEPT, :NAME DO
    IF (EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NAME) OR
        EXISTS (SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = :NAME)) THEN
    BEGIN
      EXECUTE STATEMENT 'REVOKE ' || KEPT || ' "' || NAME || '" FROM PUBLIC';
      EXECUTE STATEMENT 'GRANT ' || KEPT || ' "' || NAME || '" TO ROLE PRACTICE_ADMINISTRATOR';
    END

  /* Everyone may use the rest; what the role holds is read by everyone. */
  FOR SELECT IIF(EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES P
                         WHERE P.RDB$RELATION_NAME = R.RDB$RELATION_NAME
                           AND P.RDB$USER = 'PRACTICE_ADMINISTRATOR'), 'SELECT ON', 'ALL ON'),
             R.RDB$RELATION_NAME
        FROM RDB$RELATIONS R
        WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0
      UNION ALL
      SELECT 'EXECUTE ON PROCEDURE', R.RDB$PROCEDURE_NAME FROM RDB$PROCEDURES R
        WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$PACKAGE_NAME IS NULL
          AND NOT EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES P
                          WHERE P.RDB$RELATION_NAME = R.RDB$PROCEDURE_NAME
                            AND P.RDB$USER = 'PRACTICE_ADMINISTRATOR')
      UNION ALL
      SELECT 'EXECUTE ON FUNCTION', RDB$FUNCTION_NAME FROM RDB$FUNCTIONS
        WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL
      UNION ALL
      SELECT 'USAGE ON SEQUENCE', RDB$GENERATOR_NAME FROM RDB$GENERATORS
        WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0
      UNION ALL
      SELECT 'USAGE ON EXCEPTION', RDB$EXCEPTION_NAME FROM RDB$EXCEPTIONS
        WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0
      INTO :WHAT, :NAME DO
    EXECUTE STATEMENT 'GRANT ' || WHAT || ' "' || REPLACE(TRIM(NAME), '"', '""') || '" TO PUBLIC';
END^

SET TERM ;^
