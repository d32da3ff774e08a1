# Looks for the part-file host's packages (mesh reader, voxelizer, PNG, zlib, cairo,
# threads, option parser, zip directory reader, OpenCASCADE for STEP and IGES)
# and offers VELIDOR_BUILD_HOST_TOOL, on by default only when all are present.
# The fuzz build looks for them too: it fuzzes the host's part reading; and so does a build
# that asks for the host without the other tools (the ThreadSanitizer build of its tests).
set(_velidor_host_found OFF)
set(_velidor_occt_found OFF)
if(VELIDOR_BUILD_TOOLS OR VELIDOR_BUILD_FUZZERS OR VELIDOR_BUILD_HOST_TOOL)
  find_package(assimp QUIET)
  find_package(PNG QUIET)
  find_package(ZLIB QUIET)
  find_package(Threads QUIET)
  find_package(CLI11 QUIET)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(CAIRO QUIET IMPORTED_TARGET cairo)
    # The 3MF archive's directory is checked before the mesh reader opens it.
    pkg_check_modules(MINIZIP QUIET IMPORTED_TARGET minizip)
    # The VTK files' zlib blocks, several times faster than zlib itself.
    pkg_check_modules(LIBDEFLATE QUIET IMPORTED_TARGET libdeflate)
  endif()
  # The viewer: HTTP server, JSON, and npm for bundling its page.
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(CPP_HTTPLIB QUIET IMPORTED_TARGET cpp-httplib)
  endif()
  find_package(nlohmann_json 3 QUIET)
  # STEP and IGES: OpenCASCADE's data exchange, meshing and modelling toolkits.
  find_package(OpenCASCADE CONFIG QUIET)
  if(OpenCASCADE_FOUND AND TARGET TKSTEP AND TARGET TKIGES AND TARGET TKMesh AND TARGET TKTopAlgo)
    set(_velidor_occt_found ON)
  endif()
  find_program(VELIDOR_NPM npm)
  find_program(VELIDOR_NODE node)
  if(assimp_FOUND AND PNG_FOUND AND ZLIB_FOUND AND Threads_FOUND AND CLI11_FOUND AND CAIRO_FOUND
     AND MINIZIP_FOUND AND LIBDEFLATE_FOUND
     AND CPP_HTTPLIB_FOUND AND nlohmann_json_FOUND AND VELIDOR_NPM AND VELIDOR_NODE AND _velidor_occt_found)
    set(_velidor_host_found ON)
  endif()
endif()
set(_velidor_host_default OFF)
if(_velidor_host_found AND VELIDOR_BUILD_TOOLS)
  set(_velidor_host_default ON)
endif()
option(VELIDOR_BUILD_HOST_TOOL "Build the part-file host and its viewer (needs assimp, OpenCASCADE, libpng, zlib, libdeflate, cairo, CLI11, minizip, cpp-httplib, nlohmann-json, npm)"
       ${_velidor_host_default})
if(VELIDOR_BUILD_HOST_TOOL AND NOT _velidor_host_found)
  message(FATAL_ERROR "VELIDOR_BUILD_HOST_TOOL is on but its packages are missing: run .ci/host_tool.sh")
endif()
