# Install rules: the shared library, the public headers, a CMake package and a
# pkg-config file. Nothing installed holds an absolute path, so an installed
# prefix keeps working when it is moved.
include(CMakePackageConfigHelpers)

set(VELIDOR_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VelidorInteractiveSolver)

install(TARGETS VelidorInteractiveSolverdll EXPORT VelidorInteractiveSolverTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/VelidorInteractiveSolver.h
              ${PROJECT_BINARY_DIR}/include/VelidorInteractiveSolverVersion.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT VelidorInteractiveSolverTargets
  NAMESPACE VelidorInteractiveSolver::
  DESTINATION ${VELIDOR_PACKAGE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VelidorInteractiveSolverConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VelidorInteractiveSolverConfig.cmake
  INSTALL_DESTINATION ${VELIDOR_PACKAGE_DIR})
# The exported functions keep their signatures within a major version.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VelidorInteractiveSolverConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VelidorInteractiveSolverConfig.cmake
              ${PROJECT_BINARY_DIR}/VelidorInteractiveSolverConfigVersion.cmake
        DESTINATION ${VELIDOR_PACKAGE_DIR})

# The .pc file finds the prefix from its own location (${pcfiledir}); only
# directories given as absolute paths are written as they stand.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(VELIDOR_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH VELIDOR_PC_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  string(REGEX REPLACE "/$" "" VELIDOR_PC_PREFIX "${VELIDOR_PC_PREFIX}")
  set(VELIDOR_PC_PREFIX "\${pcfiledir}/${VELIDOR_PC_PREFIX}")
endif()
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(VELIDOR_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(VELIDOR_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/VelidorInteractiveSolver.pc.in
               ${PROJECT_BINARY_DIR}/VelidorInteractiveSolver.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/VelidorInteractiveSolver.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
