# Runs the result dump (DUMP) on the default sample part and on a larger one,
# once with the widest block scan the processor runs, once capped at AVX2 and
# once forced to the plain path, and checks that every result is the same,
# byte for byte.
foreach(grid "" "160 128 96 0.3")
  separate_arguments(args UNIX_COMMAND "${grid}")
  string(REPLACE " " "_" tag "part_${grid}")
  set(outputs "")
  foreach(path chosen avx2 plain)
    set(environment "")
    if(path STREQUAL "avx2")
      set(environment VELIDOR_NO_AVX512=1)
    elseif(path STREQUAL "plain")
      set(environment VELIDOR_PLAIN_SCAN=1)
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${environment} "${DUMP}" ${args}
                    OUTPUT_FILE "${OUTPUT_DIR}/${tag}.${path}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "the result dump failed (${rc}) on grid '${grid}' with the ${path} scan")
    endif()
    list(APPEND outputs "${OUTPUT_DIR}/${tag}.${path}")
  endforeach()
  foreach(path avx2 plain)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT_DIR}/${tag}.chosen" "${OUTPUT_DIR}/${tag}.${path}"
                    RESULT_VARIABLE diff)
    if(NOT diff EQUAL 0)
      message(FATAL_ERROR "the chosen and the ${path} block scan give different results on grid '${grid}'")
    endif()
  endforeach()
  file(REMOVE ${outputs})
endforeach()
