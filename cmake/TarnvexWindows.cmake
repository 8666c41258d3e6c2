# Tarnvex.dll: the Windows form of the library, included from
# src/CMakeLists.txt for the target Tarnvex.
#
# Hosts load it as "Tarnvex.dll" and look the six exports up by their plain
# names. The module-definition file is the list of exports (the header marks
# nothing dllexport); on 32-bit Windows the linker strips the __stdcall
# decorations from the exported names (--kill-at), and the import library is
# rebuilt from the same file so that it keeps the decorated symbols a
# __stdcall declaration refers to.

set(tarnvex_def "${PROJECT_SOURCE_DIR}/src/tarnvex.def")
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(tarnvex_kill_at --kill-at)
  # No stdcall fixup: a function that is not __stdcall has no "@N" symbol,
  # and linking fails instead of exporting it under the wrong convention.
  target_link_options(Tarnvex PRIVATE "LINKER:--kill-at" "LINKER:--disable-stdcall-fixup")
else()
  # One convention, no decorations: the same list without the "@N" suffixes.
  file(READ "${tarnvex_def}" tarnvex_def_text)
  string(REGEX REPLACE "@[0-9]+" "" tarnvex_def_text "${tarnvex_def_text}")
  set(tarnvex_def "${CMAKE_CURRENT_BINARY_DIR}/tarnvex-x64.def")
  file(CONFIGURE OUTPUT "${tarnvex_def}" CONTENT "${tarnvex_def_text}" @ONLY)
  set(tarnvex_kill_at "")
endif()

# The version resource tells a user which build a copied DLL is.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(TARNVEX_RC_ARCH "32-bit x86")
else()
  set(TARNVEX_RC_ARCH "64-bit x64")
endif()
configure_file("${CMAKE_CURRENT_LIST_DIR}/tarnvex.rc.in" "${CMAKE_CURRENT_BINARY_DIR}/tarnvex.rc" @ONLY)
target_sources(Tarnvex PRIVATE "${tarnvex_def}" "${CMAKE_CURRENT_BINARY_DIR}/tarnvex.rc")
set_target_properties(Tarnvex PROPERTIES
  PREFIX ""
  IMPORT_PREFIX ""
  IMPORT_SUFFIX ".lib")
# Nothing but system DLLs: libgcc linked in statically, no C++ runtime (the
# library is linked as C), and the compiler's win32 thread model.
target_link_options(Tarnvex PRIVATE -static-libgcc "LINKER:--no-undefined")
# Release builds are stripped when linked, so the DLL the tests load is the
# one the archives ship, and carry no link time, so a rebuild is identical.
target_link_options(Tarnvex PRIVATE "$<$<CONFIG:Release,MinSizeRel>:-s>"
  "LINKER:--no-insert-timestamp")
set_property(TARGET Tarnvex APPEND PROPERTY LINK_DEPENDS "${tarnvex_def}")

# The toolchain's own dlltool: a plain one may default to another machine.
find_program(TARNVEX_DLLTOOL NAMES ${CMAKE_DLLTOOL} REQUIRED)
add_custom_command(TARGET Tarnvex POST_BUILD
  COMMAND "${TARNVEX_DLLTOOL}" --input-def "${tarnvex_def}" ${tarnvex_kill_at}
          --dllname Tarnvex.dll --output-lib "$<TARGET_LINKER_FILE_NAME:Tarnvex>"
  WORKING_DIRECTORY "$<TARGET_LINKER_FILE_DIR:Tarnvex>"
  COMMENT "Import library from the module-definition file"
  VERBATIM)
