# Installation: the library, its header, a CMake package (find_package
# (Tarnvex) gives Tarnvex::Tarnvex, with a version file) and a pkg-config
# file, in the GNUInstallDirs places. The same layout goes into the release
# archives (cmake/TarnvexPackaging.cmake).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TARNVEX_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/Tarnvex"
  CACHE STRING "Where the CMake package goes, relative to the prefix")

# Linux: libTarnvex.so.1.0.0 with the SONAME libTarnvex.so.1, the
# development link libTarnvex.so. Windows: bin/Tarnvex.dll and
# lib/Tarnvex.lib, the import library.
install(TARGETS Tarnvex EXPORT TarnvexTargets
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT Runtime
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT Runtime
    NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT Development
  INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/include/tarnvex.h"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" COMPONENT Development)

install(EXPORT TarnvexTargets
  NAMESPACE Tarnvex::
  FILE TarnvexTargets.cmake
  DESTINATION "${TARNVEX_INSTALL_CMAKEDIR}"
  COMPONENT Development)
configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/TarnvexConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/TarnvexConfig.cmake"
  INSTALL_DESTINATION "${TARNVEX_INSTALL_CMAKEDIR}")
# 1.x hosts keep working with any later 1.y: the exports only ever grow
# within a major version.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/TarnvexConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}"
  COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/TarnvexConfig.cmake"
  "${PROJECT_BINARY_DIR}/TarnvexConfigVersion.cmake"
  DESTINATION "${TARNVEX_INSTALL_CMAKEDIR}" COMPONENT Development)

# pkg-config: relative to the file itself, so an unpacked archive works
# wherever it lies.
set(tarnvex_pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
file(RELATIVE_PATH tarnvex_pc_to_prefix "/prefix/${tarnvex_pc_dir}" "/prefix")
string(REGEX REPLACE "/$" "" tarnvex_pc_to_prefix "${tarnvex_pc_to_prefix}")
set(TARNVEX_PC_PREFIX "\${pcfiledir}/${tarnvex_pc_to_prefix}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/tarnvex.pc.in" "${PROJECT_BINARY_DIR}/tarnvex.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/tarnvex.pc"
  DESTINATION "${tarnvex_pc_dir}" COMPONENT Development)
