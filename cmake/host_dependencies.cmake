# Looks for the part-file host's packages (mesh reader, voxelizer, PNG, threads,
# option parser)
# and offers VELIDOR_BUILD_HOST_TOOL, on by default only when all are present.
set(_velidor_host_found OFF)
if(VELIDOR_BUILD_TOOLS)
  find_package(assimp QUIET)
  find_package(PNG QUIET)
  find_package(Threads QUIET)
  find_package(CLI11 QUIET)
  # The voxelizer ships its find module in its own cmake folder on Debian.
  find_path(_velidor_openvdb_module FindOpenVDB.cmake
    PATHS /usr/lib/x86_64-linux-gnu/cmake/OpenVDB /usr/lib/cmake/OpenVDB /usr/local/lib/cmake/OpenVDB
          /usr/lib/aarch64-linux-gnu/cmake/OpenVDB
    NO_DEFAULT_PATH)
  if(_velidor_openvdb_module)
    list(APPEND CMAKE_MODULE_PATH ${_velidor_openvdb_module})
    find_package(OpenVDB QUIET)
  endif()
  if(assimp_FOUND AND PNG_FOUND AND Threads_FOUND AND OpenVDB_FOUND AND CLI11_FOUND)
    set(_velidor_host_found ON)
  endif()
endif()
option(VELIDOR_BUILD_HOST_TOOL "Build the part-file host (needs assimp, OpenVDB, libpng, CLI11)" ${_velidor_host_found})
if(VELIDOR_BUILD_HOST_TOOL AND NOT _velidor_host_found)
  message(FATAL_ERROR "VELIDOR_BUILD_HOST_TOOL is on but its packages are missing: run .ci/host_tool.sh")
endif()
