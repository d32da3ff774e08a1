# Windows (MinGW-w64) layout: every program, the DLL and the GCC runtime DLLs
# in one folder, so that programs find their DLLs without PATH changes.
if(NOT CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endif()

# The runtime the host and the library share (see cmake/mingw-w64-x86_64.cmake).
set(VELIDOR_MINGW_RUNTIME_DLLS "")
foreach(runtime_dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime_dll}
                  OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${runtime_path}" OR NOT EXISTS "${runtime_path}")
    message(FATAL_ERROR "The compiler does not ship ${runtime_dll}")
  endif()
  file(COPY ${runtime_path} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  list(APPEND VELIDOR_MINGW_RUNTIME_DLLS ${runtime_path})
endforeach()

# An installed DLL is of no use without the runtime it was built against.
# Deferred: the install option is declared after this file is read.
function(velidor_install_mingw_runtime)
  if(VELIDOR_INSTALL)
    include(GNUInstallDirs)
    install(FILES ${VELIDOR_MINGW_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endfunction()
cmake_language(DEFER CALL velidor_install_mingw_runtime)
