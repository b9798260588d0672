/* Every user of the server may use every table, view, procedure, function,
   generator and exception of the practice: what each user may do is decided
   by the program through SEC, not by SQL privileges. A practice made from
   this master keeps the grants; the program runs the same block on a
   practice that lacks them. */

SET TERM ^;

EXECUTE BLOCK AS
  DECLARE WHAT VARCHAR(30);
  DECLARE NAME VARCHAR(63);
BEGIN
  FOR SELECT 'ALL ON', RDB$RELATION_NAME FROM RDB$RELATIONS
        WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0
      UNION ALL
      SELECT 'EXECUTE ON PROCEDURE', RDB$PROCEDURE_NAME FROM RDB$PROCEDURES
        WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL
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
