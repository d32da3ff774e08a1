# Runs the inverse-erf table generator (through EMULATOR when cross-built) and
# checks that its output is the committed table, byte for byte but for line ends.
execute_process(COMMAND ${EMULATOR} "${GENERATOR}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the generator failed (${rc}); it fails when its Newton iteration does not converge")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files --ignore-eol "${OUTPUT}" "${TABLE}" RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "${TABLE} differs from the generator's output")
endif()
