# Optional sanitizer instrumentation for every target of the build.
#
#   TARNVEX_SANITIZE   the list that -fsanitize= takes, e.g.
#                      "address,undefined,float-cast-overflow" or "thread";
#                      empty (the default) builds without sanitizers.
#
# Set before any target is defined, so the library, its tests and its tools
# are all instrumented alike. Every finding is fatal: a sanitizer report
# fails the test that provoked it instead of scrolling past.

set(TARNVEX_SANITIZE "" CACHE STRING
  "Sanitizers for every target, as -fsanitize= takes them (empty: none)")

if(TARNVEX_SANITIZE)
  if(WIN32)
    message(FATAL_ERROR "TARNVEX_SANITIZE is for Linux builds")
  endif()
  add_compile_options(
    "-fsanitize=${TARNVEX_SANITIZE}"
    -fno-sanitize-recover=all
    -fno-omit-frame-pointer
    -g)
  add_link_options("-fsanitize=${TARNVEX_SANITIZE}")
endif()

# Options for the library's own objects. Its exports are plain C functions
# and it has no RTTI, so clang's function and vptr checks have nothing to
# check there; left on, they would make the library need the C++ runtime.
set(TARNVEX_LIBRARY_SANITIZE_OPTIONS "")
if(TARNVEX_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(TARNVEX_LIBRARY_SANITIZE_OPTIONS -fno-sanitize=function,vptr)
endif()

# A host that is not built with the sanitizers (the Python interpreter) can
# load the instrumented library only with the sanitizer runtime preloaded.
# TARNVEX_FOREIGN_HOST_SUPPORTED says whether that works for this build and
# TARNVEX_FOREIGN_HOST_ENVIRONMENT is the environment such a host needs.
set(TARNVEX_FOREIGN_HOST_SUPPORTED ON)
set(TARNVEX_FOREIGN_HOST_ENVIRONMENT "")
if(TARNVEX_SANITIZE)
  set(TARNVEX_FOREIGN_HOST_SUPPORTED OFF)
  if(TARNVEX_SANITIZE MATCHES "address" AND NOT TARNVEX_SANITIZE MATCHES "fuzzer")
    if(CMAKE_C_COMPILER_ID MATCHES "Clang")
      set(runtime "libclang_rt.asan-${CMAKE_SYSTEM_PROCESSOR}.so")
    else()
      set(runtime "libasan.so")
    endif()
    execute_process(COMMAND "${CMAKE_C_COMPILER}" "-print-file-name=${runtime}"
      OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${runtime_path}" AND EXISTS "${runtime_path}")
      set(TARNVEX_FOREIGN_HOST_SUPPORTED ON)
      # The interpreter's own allocations are not ours to report.
      set(TARNVEX_FOREIGN_HOST_ENVIRONMENT "LD_PRELOAD=${runtime_path}" "ASAN_OPTIONS=detect_leaks=0")
    endif()
  endif()
endif()
