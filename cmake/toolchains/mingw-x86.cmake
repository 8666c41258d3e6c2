# Cross-compiles for 32-bit Windows (x86) with Debian's mingw-w64 GCC.
# CMAKE_SYSTEM_PROCESSOR x86 makes TarnvexFlags add the SSE2 and
# stack-realignment flags that 32-bit builds need.
set(TARNVEX_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake")
