# Runs the schema scripts into a fresh database file, then moves it into place,
# so a failed build never leaves a half-made master database behind.
set(work_db ${WORK_DIR}/kestrixmaster.building.gdb)
set(combined ${WORK_DIR}/kestrixmaster.sql)
file(REMOVE ${work_db} ${OUTPUT})

file(WRITE ${combined}
  "SET SQL DIALECT 3;\n"
  "CREATE DATABASE '${work_db}' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;\n"
  "SET AUTODDL ON;\n")
foreach(script IN LISTS SCRIPTS)
  file(READ ${script} text)
  get_filename_component(name ${script} NAME)
  file(APPEND ${combined} "\n/* ---- ${name} ---- */\n${text}\nCOMMIT;\n")
endforeach()

execute_process(
  COMMAND ${ISQL} -b -q -i ${combined}
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  file(REMOVE ${work_db})
  message(FATAL_ERROR "The master database could not be built:\n${out}\n${err}")
endif()

get_filename_component(out_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${out_dir})
file(RENAME ${work_db} ${OUTPUT})
