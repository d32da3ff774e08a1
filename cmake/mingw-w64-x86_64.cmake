# Cross build of the Windows DLL with MinGW-w64 (x86_64), run under Wine.
#
# The posix threads model is used although the library starts no thread: with
# the win32 model this GCC has no std::mutex, std::condition_variable or
# std::thread, which GoogleTest (and any test of concurrent handles) needs.
# The GCC runtime is linked dynamically (libstdc++-6.dll, libgcc_s_seh-1.dll,
# libwinpthread-1.dll, copied beside the binaries by cmake/mingw_runtime.cmake)
# because std::vector values and exceptions cross the DLL boundary: host and
# library must share one standard library and one heap.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELIDOR_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELIDOR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELIDOR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELIDOR_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VELIDOR_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs (ctest, test discovery) run through Wine in a prefix of the build's own.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine_run.sh")
endif()
