# Checks that the 32-bit DLL computes in SSE2, not in the x87 unit:
#   cmake -DOBJDUMP=... -DDLL=.../Tarnvex.dll -P check_no_x87.cmake
# The only x87 instructions allowed are the loads that hand a double result
# to the caller in st(0), as the calling convention requires, and the C
# runtime start-up's reset of the unit. Any x87 arithmetic (or a store of an
# extended-precision intermediate) means the -mfpmath=sse build flag was lost.
execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${DLL}"
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -d ${DLL} failed")
endif()
string(REGEX MATCHALL "\n *[0-9a-f]+:\t+f[a-z0-9]*" instructions "${listing}")
set(found "")
foreach(line IN LISTS instructions)
  string(REGEX REPLACE ".*\t" "" mnemonic "${line}")
  if(NOT mnemonic MATCHES "^(fldl|fninit)$")
    list(APPEND found "${mnemonic}")
  endif()
endforeach()
if(found)
  list(REMOVE_DUPLICATES found)
  message(FATAL_ERROR "${DLL} uses the x87 unit for arithmetic: ${found}")
endif()
list(LENGTH instructions count)
message(STATUS "x87 instructions: ${count}, all result loads or the start-up reset")
