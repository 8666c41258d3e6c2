# cmake -DTARNVEX_BUILD_DIR=... -DCONSUMER_SOURCE_DIR=... -DWORK_DIR=...
#       -DLIBDIR=... [-DTOOLCHAIN_FILE=... -DWINE_PREFIX=...] -P run_consumer.cmake
# LIBDIR is the build's CMAKE_INSTALL_LIBDIR (lib, lib64, or a multiarch
# folder), where the pkg-config file is installed.
# Installs the build into WORK_DIR/prefix, then configures, builds and tests
# the consumer project against that prefix alone.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${status}): ${command}")
  endif()
endfunction()

set(prefix "${WORK_DIR}/prefix")
set(build "${WORK_DIR}/consumer-build")
file(REMOVE_RECURSE "${WORK_DIR}")

# The consumer is built in the configuration of the build (none for a
# plain configure), so that the installed package has a library for it.
set(config_args)
if(CONFIG)
  set(config_args --config "${CONFIG}")
endif()
if(NOT LIBDIR)
  message(FATAL_ERROR "run_consumer.cmake needs -DLIBDIR=<the build's CMAKE_INSTALL_LIBDIR>")
endif()
run("${CMAKE_COMMAND}" --install "${TARNVEX_BUILD_DIR}" --prefix "${prefix}" ${config_args})

set(configure_args
  -S "${CONSUMER_SOURCE_DIR}" -B "${build}" -G "${GENERATOR}"
  "-DCMAKE_BUILD_TYPE=${CONFIG}"
  "-DCMAKE_PREFIX_PATH=${prefix}"
  "-DCMAKE_C_COMPILER=${C_COMPILER}"
  "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
  "-DTARNVEX_LIBDIR=${LIBDIR}"
  "-DTARNVEX_PKGCONFIG_DIR=${prefix}/${LIBDIR}/pkgconfig"
  "-DREPLAY_EXAMPLE=${REPLAY_EXAMPLE}")
if(TOOLCHAIN_FILE)
  # The cross build finds packages in the root path only; the fresh prefix
  # is added to it. The Wine prefix of the main build is reused.
  list(APPEND configure_args
    "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}"
    "-DCMAKE_FIND_ROOT_PATH=${prefix}"
    "-DTARNVEX_WINE_PREFIX=${WINE_PREFIX}")
endif()
run("${CMAKE_COMMAND}" ${configure_args})
run("${CMAKE_COMMAND}" --build "${build}" ${config_args})
if(CONFIG)
  run("${CMAKE_CTEST_COMMAND}" --test-dir "${build}" --output-on-failure -C "${CONFIG}")
else()
  run("${CMAKE_CTEST_COMMAND}" --test-dir "${build}" --output-on-failure)
endif()
