# The golden answers: one SHA-256 digest per export over the answers that
# tarnvex-equality-answers writes, kept in golden.txt beside this script.
#
#   cmake -DANSWERS=answers.txt -DGOLDEN=golden.txt -P golden.cmake
#       checks that the answers are the golden ones, export by export
#   cmake -DANSWERS=answers.txt -DGOLDEN=golden.txt -DWRITE=ON -P golden.cmake
#       writes golden.txt from the answers (scripts/golden-answers.sh)
#
# Each export's section of the answers starts with a line that carries a
# hash of its inputs, so a check tells a change of the generated inputs
# apart from a change of the library's answers.
cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS "${ANSWERS}")
  message(FATAL_ERROR "${ANSWERS} is missing: the equality-answers test writes it")
endif()
file(READ "${ANSWERS}" answers)

# "# Tarnvex answers, 000186a0 cases per export"
if(NOT answers MATCHES "^# Tarnvex answers, ([0-9a-f]+) cases per export\n")
  message(FATAL_ERROR "${ANSWERS} does not start with the answers' header line")
endif()
set(cases "${CMAKE_MATCH_1}")

# The sections: from each "# <Export> inputs <hash>" line to the next.
set(exports)
string(LENGTH "${answers}" length)
string(FIND "${answers}" "\n# " start)
while(start GREATER_EQUAL 0)
  math(EXPR start "${start} + 1")
  string(SUBSTRING "${answers}" ${start} -1 rest)
  string(FIND "${rest}" "\n# " next)
  if(next GREATER_EQUAL 0)
    math(EXPR size "${next} + 1")
    string(SUBSTRING "${rest}" 0 ${size} section)
    math(EXPR start "${start} + ${next}")
  else()
    set(section "${rest}")
    set(start -1)
  endif()
  if(NOT section MATCHES "^# ([A-Za-z]+) inputs ([0-9a-f]+)\n")
    message(FATAL_ERROR "${ANSWERS}: a section without its inputs line")
  endif()
  set(name "${CMAKE_MATCH_1}")
  list(APPEND exports ${name})
  set(inputs_${name} "${CMAKE_MATCH_2}")
  string(SHA256 digest_${name} "${section}")
endwhile()

if(WRITE)
  set(text [[
# The answers every build of the library must give (Linux and both Windows
# DLLs): per export, the hash of the generated inputs and the SHA-256 digest
# of that export's section of the answers that tarnvex-equality-answers
# writes. CTest checks them (equality-golden). Rewritten only on purpose, by
# scripts/golden-answers.sh, when a change of answers is intended.
]])
  string(APPEND text "cases ${cases}\n")
  foreach(name IN LISTS exports)
    string(APPEND text "${name} ${inputs_${name}} ${digest_${name}}\n")
  endforeach()
  file(WRITE "${GOLDEN}" "${text}")
  message(STATUS "golden answers written to ${GOLDEN}")
  return()
endif()

file(STRINGS "${GOLDEN}" lines REGEX "^[^#]")
set(failures 0)
set(checked)
foreach(line IN LISTS lines)
  if(line MATCHES "^cases ([0-9a-f]+)$")
    if(NOT CMAKE_MATCH_1 STREQUAL cases)
      message(FATAL_ERROR "the answers are for ${cases} (hex) cases per export, the golden ones "
                          "for ${CMAKE_MATCH_1}: run the test with its own case count")
    endif()
  elseif(line MATCHES "^([A-Za-z]+) ([0-9a-f]+) ([0-9a-f]+)$")
    set(name "${CMAKE_MATCH_1}")
    list(APPEND checked ${name})
    if(NOT DEFINED inputs_${name})
      message(SEND_ERROR "${name}: no answers in ${ANSWERS}")
      math(EXPR failures "${failures} + 1")
    elseif(NOT inputs_${name} STREQUAL CMAKE_MATCH_2)
      message(SEND_ERROR "${name}: the generated inputs differ from the golden ones "
                         "(hash ${inputs_${name}}, golden ${CMAKE_MATCH_2}): the generator "
                         "changed, not necessarily the library")
      math(EXPR failures "${failures} + 1")
    elseif(NOT digest_${name} STREQUAL CMAKE_MATCH_3)
      message(SEND_ERROR "${name}: the answers differ from the golden ones. Compare them with "
                         "those of a build that gives the golden answers (run "
                         "tarnvex-equality-answers in both, or bench/bitcheck.sh REVISION)")
      math(EXPR failures "${failures} + 1")
    endif()
  else()
    message(FATAL_ERROR "${GOLDEN}: a line that is no golden answer: ${line}")
  endif()
endforeach()
foreach(name IN LISTS exports)
  if(NOT name IN_LIST checked)
    message(SEND_ERROR "${name}: answers without a golden digest")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of the exports' answers are not the golden ones")
endif()
list(LENGTH checked count)
message(STATUS "the answers of all ${count} exports are the golden ones")
