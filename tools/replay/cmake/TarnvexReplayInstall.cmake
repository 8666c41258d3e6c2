# The replay tool and the replay library: bin/tarnvex-replay, the static
# library with its public headers (include/tarnvex/replay/) and a CMake
# package, find_package(TarnvexReplay) giving TarnvexReplay::TarnvexReplay,
# which brings the Tarnvex package with it.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TARNVEX_REPLAY_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/TarnvexReplay"
  CACHE STRING "Where the replay library's CMake package goes, relative to the prefix")

file(RELATIVE_PATH tarnvex_replay_bin_to_lib "/prefix/${CMAKE_INSTALL_BINDIR}"
  "/prefix/${CMAKE_INSTALL_LIBDIR}")
set_target_properties(tarnvex-replay PROPERTIES INSTALL_RPATH "$ORIGIN/${tarnvex_replay_bin_to_lib}")
install(TARGETS tarnvex-replay RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT Runtime)

install(TARGETS TarnvexReplay EXPORT TarnvexReplayTargets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT Development
  INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/include/tarnvex"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" COMPONENT Development)
install(EXPORT TarnvexReplayTargets
  NAMESPACE TarnvexReplay::
  FILE TarnvexReplayTargets.cmake
  DESTINATION "${TARNVEX_REPLAY_INSTALL_CMAKEDIR}"
  COMPONENT Development)
configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/TarnvexReplayConfig.cmake.in"
  "${CMAKE_CURRENT_BINARY_DIR}/TarnvexReplayConfig.cmake"
  INSTALL_DESTINATION "${TARNVEX_REPLAY_INSTALL_CMAKEDIR}")
write_basic_package_version_file("${CMAKE_CURRENT_BINARY_DIR}/TarnvexReplayConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}"
  COMPATIBILITY SameMajorVersion)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/TarnvexReplayConfig.cmake"
  "${CMAKE_CURRENT_BINARY_DIR}/TarnvexReplayConfigVersion.cmake"
  DESTINATION "${TARNVEX_REPLAY_INSTALL_CMAKEDIR}" COMPONENT Development)
