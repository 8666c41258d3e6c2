# Release archives with CPack, from the installed layout of
# cmake/TarnvexInstall.cmake plus a README at the top:
#   Tarnvex-<version>-win32.zip    32-bit Windows (Tarnvex.dll, Tarnvex.lib, header, package files)
#   Tarnvex-<version>-win64.zip    64-bit Windows
#   Tarnvex-<version>-Linux-<processor>.tar.gz
# scripts/release.sh builds all three.
set(CPACK_PACKAGE_NAME Tarnvex)
set(CPACK_PACKAGE_VENDOR Tarnvex)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CHECKSUM SHA256)
# The archives hold the very binaries the tests ran; the Windows release
# build is stripped when linked.
set(CPACK_STRIP_FILES OFF)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_SOURCE_GENERATOR "")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_SYSTEM_NAME win32)
  else()
    set(CPACK_SYSTEM_NAME win64)
  endif()
  set(TARNVEX_PACKAGE_README "${PROJECT_SOURCE_DIR}/docs/windows.md")
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_SYSTEM_NAME "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
  set(TARNVEX_PACKAGE_README "${PROJECT_SOURCE_DIR}/README.md")
endif()
set(CPACK_PACKAGE_FILE_NAME "Tarnvex-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}")

# The README goes to the top of the archive only, never into an install
# prefix: CPack runs this script in its own staging directory alone.
if(EXISTS "${TARNVEX_PACKAGE_README}")
  set(tarnvex_readme_script "${PROJECT_BINARY_DIR}/TarnvexPackageReadme.cmake")
  file(CONFIGURE OUTPUT "${tarnvex_readme_script}" CONTENT [[
file(INSTALL "@TARNVEX_PACKAGE_README@" DESTINATION "${CMAKE_INSTALL_PREFIX}"
  RENAME README.md)
]] @ONLY)
  set(CPACK_INSTALL_SCRIPTS "${tarnvex_readme_script}")
endif()

# The Python package's wheel, where scripts/release.sh built one.
if(NOT WIN32)
  set(tarnvex_wheel_script "${PROJECT_BINARY_DIR}/TarnvexPackageWheel.cmake")
  file(CONFIGURE OUTPUT "${tarnvex_wheel_script}" CONTENT [[
file(GLOB wheels "@PROJECT_BINARY_DIR@/python-wheel/*.whl")
if(wheels)
  file(INSTALL ${wheels} DESTINATION "${CMAKE_INSTALL_PREFIX}/python")
endif()
]] @ONLY)
  list(APPEND CPACK_INSTALL_SCRIPTS "${tarnvex_wheel_script}")
endif()

# The shared libraries that the Linux archive carries in its lib/, beside
# libTarnvex, with their licences: those the tool needs that a plain glibc
# Linux does not have. tools/replay writes the script (it knows what the
# tool links); until then, and without the tool, it carries nothing.
if(NOT WIN32)
  set(TARNVEX_PACKAGE_RUNTIME_SCRIPT "${PROJECT_BINARY_DIR}/TarnvexPackageRuntime.cmake")
  file(WRITE "${TARNVEX_PACKAGE_RUNTIME_SCRIPT}" "")
  list(APPEND CPACK_INSTALL_SCRIPTS "${TARNVEX_PACKAGE_RUNTIME_SCRIPT}")
endif()

include(CPack)
