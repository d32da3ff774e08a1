# Runs the result dump (DUMP) on the default sample part and on a larger one,
# once as chosen and once with the fill's block scan forced to the plain path,
# and checks that every result is the same, byte for byte.
foreach(grid "" "160 128 96 0.3")
  separate_arguments(args UNIX_COMMAND "${grid}")
  string(REPLACE " " "_" tag "part_${grid}")
  execute_process(COMMAND "${DUMP}" ${args} OUTPUT_FILE "${OUTPUT_DIR}/${tag}.chosen" RESULT_VARIABLE rc1)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env VELIDOR_PLAIN_SCAN=1 "${DUMP}" ${args}
                  OUTPUT_FILE "${OUTPUT_DIR}/${tag}.plain" RESULT_VARIABLE rc2)
  if(NOT rc1 EQUAL 0 OR NOT rc2 EQUAL 0)
    message(FATAL_ERROR "the result dump failed (${rc1}, ${rc2}) on grid '${grid}'")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT_DIR}/${tag}.chosen" "${OUTPUT_DIR}/${tag}.plain"
                  RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "the chosen and the plain block scan give different results on grid '${grid}'")
  endif()
  file(REMOVE "${OUTPUT_DIR}/${tag}.chosen" "${OUTPUT_DIR}/${tag}.plain")
endforeach()
