cmake_minimum_required(VERSION 3.25)
# Run by ctest before the tests (see football_test): lists the cases of a
# GoogleTest executable and writes one ctest entry per test suite, or per case
# for the suites named in SPLIT, into OUT. A process of the sanitized build
# costs about a third of a second to start and stop, which over every case of
# the suite was minutes of the budget; a suite's cases are quick, and the slow
# ones (whole runs of the game) are split so that they still run side by side.
#
# -DEXE= the executable  -DOUT= the file written  -DWORKDIR= where tests run
# -DFILTER= gtest filter of the cases listed  -DSPLIT= suites split per case
# (,-separated)  -DPROPS= more properties of every entry (,-separated)
# -DCOSTS= ENTRY=SECONDS,... the entries' measured costs, so that a run
# without ctest's own figures of an earlier one (a clean clone's) starts the
# longest first rather than leaving one to run alone at the end
string(REPLACE "," ";" SPLIT "${SPLIT}")
string(REPLACE "," " " PROPS "${PROPS}")
string(REPLACE "," ";" COSTS "${COSTS}")
# The properties of entry `name`: PROPS and its cost, if measured.
function(entry_props name out)
  set(_props "${PROPS}")
  foreach(_cost IN LISTS COSTS)
    if(_cost MATCHES "^([A-Za-z0-9_/.]+)=([0-9.]+)$" AND CMAKE_MATCH_1 STREQUAL name)
      string(APPEND _props " COST ${CMAKE_MATCH_2}")
    endif()
  endforeach()
  set(${out} "${_props}" PARENT_SCOPE)
endfunction()
if(NOT EXISTS "${EXE}")
  message(FATAL_ERROR "${EXE} is not built")
endif()
execute_process(COMMAND "${EXE}" --gtest_list_tests "--gtest_filter=${FILTER}"
  WORKING_DIRECTORY "${WORKDIR}"
  OUTPUT_VARIABLE _listing RESULT_VARIABLE _result ERROR_VARIABLE _errors)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${_result}):\n${_listing}${_errors}")
endif()

set(_script "")
string(REPLACE "\n" ";" _lines "${_listing}")
set(_suite "")
foreach(_line IN LISTS _lines)
  # "Suite." opens a suite, "  Case" names one of its cases; a "  # ..."
  # comment may follow either.
  string(REGEX REPLACE " +#.*$" "" _line "${_line}")
  if(_line MATCHES "^([A-Za-z0-9_/]+)\\.$")
    set(_suite "${CMAKE_MATCH_1}")
    if(NOT _suite IN_LIST SPLIT)
      entry_props("${_suite}" _props)
      string(APPEND _script "add_test([=[${_suite}]=] [=[${EXE}]=] [=[--gtest_filter=${_suite}.*]=])\n"
        "set_tests_properties([=[${_suite}]=] PROPERTIES WORKING_DIRECTORY [=[${WORKDIR}]=] TIMEOUT 900 ${_props})\n")
    endif()
  elseif(_line MATCHES "^  ([A-Za-z0-9_/]+)$" AND _suite IN_LIST SPLIT)
    set(_name "${_suite}.${CMAKE_MATCH_1}")
    entry_props("${_name}" _props)
    string(APPEND _script "add_test([=[${_name}]=] [=[${EXE}]=] [=[--gtest_filter=${_name}]=])\n"
      "set_tests_properties([=[${_name}]=] PROPERTIES WORKING_DIRECTORY [=[${WORKDIR}]=] TIMEOUT 600 "
      "SKIP_REGULAR_EXPRESSION [=[\\[  SKIPPED \\]]=] ${_props})\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${_script}")
