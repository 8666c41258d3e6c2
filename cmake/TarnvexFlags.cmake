# Flags every target of the project shares.
#
# The answers must be bit-identical on every build: IEEE doubles with no
# fused multiply-add and no fast-math, and on 32-bit x86 SSE2 arithmetic
# instead of the x87 unit's extended precision.

add_library(tarnvex_flags INTERFACE)

target_compile_options(tarnvex_flags INTERFACE
  -ffp-contract=off
  -fno-fast-math
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wdouble-promotion
  $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast>)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
  # A 32-bit host only promises 4-byte stack alignment on entry.
  target_compile_options(tarnvex_flags INTERFACE -msse2 -mfpmath=sse -mstackrealign)
endif()

option(TARNVEX_WERROR "Treat warnings as errors" OFF)
if(TARNVEX_WERROR)
  target_compile_options(tarnvex_flags INTERFACE -Werror)
endif()
