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

# The release archive carries the date library's time-zone part, which
# Debian ships as a shared library only (libdate-tz.so.3) and which few
# machines have: in lib/, found through the tool's run path, with its
# licence. Only the archive: an install into a prefix uses the system's.
if(TARNVEX_PACKAGE_RUNTIME_SCRIPT)
  get_target_property(tarnvex_date_tz date::date-tz LOCATION)
  get_target_property(tarnvex_date_tz_soname date::date-tz IMPORTED_SONAME_NONE)
  if(NOT tarnvex_date_tz_soname)
    get_filename_component(tarnvex_date_tz_soname "${tarnvex_date_tz}" NAME)
  endif()
  set(TARNVEX_DATE_TZ_LICENSE "/usr/share/doc/libdate-tz3/copyright"
    CACHE FILEPATH "The licence of the date library's time-zone part, carried with it")
  file(CONFIGURE OUTPUT "${TARNVEX_PACKAGE_RUNTIME_SCRIPT}" CONTENT [[
file(INSTALL "@tarnvex_date_tz@" DESTINATION "${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_LIBDIR@"
  RENAME "@tarnvex_date_tz_soname@")
file(INSTALL "@TARNVEX_DATE_TZ_LICENSE@"
  DESTINATION "${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_DATADIR@/doc/Tarnvex/licenses"
  RENAME "@tarnvex_date_tz_soname@.copyright")
]] @ONLY)
endif()
