# Shared part of the two MinGW-w64 toolchains. The including file sets
# TARNVEX_MINGW_TRIPLE and CMAKE_SYSTEM_PROCESSOR first.
#
# The win32 thread model of Debian's mingw-w64 GCC is used: with it the C++
# runtime needs no libwinpthread-1.dll, so nothing built here imports a DLL
# that a Windows machine does not already have.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.1)

set(CMAKE_C_COMPILER ${TARNVEX_MINGW_TRIPLE}-gcc-win32)
set(CMAKE_CXX_COMPILER ${TARNVEX_MINGW_TRIPLE}-g++-win32)
set(CMAKE_RC_COMPILER ${TARNVEX_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${TARNVEX_MINGW_TRIPLE}-gcc-ar-win32 CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${TARNVEX_MINGW_TRIPLE}-gcc-ranlib-win32 CACHE FILEPATH "Ranlib")
set(CMAKE_DLLTOOL ${TARNVEX_MINGW_TRIPLE}-dlltool CACHE FILEPATH "Import library tool")
set(CMAKE_OBJDUMP ${TARNVEX_MINGW_TRIPLE}-objdump CACHE FILEPATH "Object dump tool")

# Appended, so that -DCMAKE_FIND_ROOT_PATH=... adds where installed packages
# for this target live (the install test puts its fresh prefix there).
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TARNVEX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows programs of the build (the test hosts) run under Wine. The
# wrapper keeps a private Wine prefix in the build tree and needs no display.
set(TARNVEX_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix" CACHE PATH "Wine prefix of the tests")
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;${TARNVEX_WINE_PREFIX}")
