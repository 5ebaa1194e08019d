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
string(REPLACE "," ";" SPLIT "${SPLIT}")
string(REPLACE "," " " PROPS "${PROPS}")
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
      string(APPEND _script "add_test([=[${_suite}]=] [=[${EXE}]=] [=[--gtest_filter=${_suite}.*]=])\n"
        "set_tests_properties([=[${_suite}]=] PROPERTIES WORKING_DIRECTORY [=[${WORKDIR}]=] TIMEOUT 900 ${PROPS})\n")
    endif()
  elseif(_line MATCHES "^  ([A-Za-z0-9_/]+)$" AND _suite IN_LIST SPLIT)
    set(_name "${_suite}.${CMAKE_MATCH_1}")
    string(APPEND _script "add_test([=[${_name}]=] [=[${EXE}]=] [=[--gtest_filter=${_name}]=])\n"
      "set_tests_properties([=[${_name}]=] PROPERTIES WORKING_DIRECTORY [=[${WORKDIR}]=] TIMEOUT 600 "
      "SKIP_REGULAR_EXPRESSION [=[\\[  SKIPPED \\]]=] ${PROPS})\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${_script}")
