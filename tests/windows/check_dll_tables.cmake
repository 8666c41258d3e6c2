# Checks a DLL's export and import tables with the MinGW objdump:
#   cmake -DOBJDUMP=... -DDLL=.../Tarnvex.dll -P check_dll_tables.cmake
# Exactly the six exports, by their plain names; imports from Windows system
# DLLs only, so that Tarnvex.dll copied alone into a folder loads.
execute_process(COMMAND "${OBJDUMP}" -p "${DLL}"
  OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()

# The module names itself as hosts load it.
if(NOT dump MATCHES "\nName[\t ]+[0-9a-fA-F]+ Tarnvex\\.dll\n")
  message(FATAL_ERROR "${DLL}: the export table does not name the module Tarnvex.dll")
endif()

# The name pointer table lists "[   n] Name" lines after its heading.
string(FIND "${dump}" "[Ordinal/Name Pointer] Table" at)
if(at LESS 0)
  message(FATAL_ERROR "${DLL} has no export name table")
endif()
string(SUBSTRING "${dump}" ${at} -1 names_part)
string(REGEX MATCHALL "\n[\t ]+\\[ *[0-9]+\\] [^\n]+" lines "${names_part}")
set(exports "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^\n[\t ]+\\[ *[0-9]+\\] " "" name "${line}")
  list(APPEND exports "${name}")
endforeach()
list(SORT exports)
set(expected CalcProfit IsSafe ManageProfit OrderPrice SafeMode StealthMode)
if(NOT exports STREQUAL expected)
  message(FATAL_ERROR "${DLL} exports [${exports}], expected exactly [${expected}]")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
set(allowed "^(kernel32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\\.dll$")
set(imported "")
foreach(line IN LISTS imports)
  string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" lower)
  list(APPEND imported "${dll}")
  if(NOT lower MATCHES "${allowed}")
    message(FATAL_ERROR "${DLL} imports ${dll}, which is not a Windows system DLL")
  endif()
endforeach()
message(STATUS "exports: ${exports}")
message(STATUS "imports: ${imported}")
