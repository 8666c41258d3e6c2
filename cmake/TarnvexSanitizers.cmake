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
