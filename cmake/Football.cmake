# One static library per subsystem folder: every .cpp of the folder (not of
# its subfolders) is a source, so adding a file needs no edit here.
function(football_library name)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# Sources of this folder's target that compile alone, outside the unity build
# (FOOTBALL_UNITY): their file-local helpers share a name, and a different
# meaning, with another file's, or reach past the file through a `using`
# line. Renaming the helpers (or sharing one where two are the same) lets a
# file go back into the batches.
function(football_compile_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# A library some of whose files call the layers above it (the libraries that
# link it) compiles file by file: in a unit, a file a program needs would
# bring its neighbours' calls up into libraries that program does not link.
function(football_compile_file_by_file name)
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
endfunction()

# One GoogleTest executable per folder under tests/. Its ctest entries are
# made when ctest starts (cmake/TestSuites.cmake): one per test suite, so
# ctest runs the suites in parallel, or one per case for the suites named
# after SPLIT_SUITES. After the libraries, optionally TEST_FILTER (a gtest
# filter of the cases given entries) and PROPERTIES (more ctest properties of
# every entry).
function(football_test name)
  cmake_parse_arguments(PARSE_ARGV 1 _ft "" "TEST_FILTER" "SPLIT_SUITES;PROPERTIES")
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${_srcs})
  target_compile_options(test_${name} PRIVATE ${FOOTBALL_TEST_OPTIMISE})
  # Optimised (the release build's tests), GCC 12 inlines std::string's
  # concatenations in the tests' long bodies into copies it then wrongly
  # warns may overlap (-Wrestrict); the test build compiles them at -O0.
  if(NOT FOOTBALL_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(test_${name} PRIVATE -Wno-restrict)
  endif()
  # A folder's test sources compile a few to a unit: each repeats the same
  # GoogleTest and game headers, whose parsing was most of their cost.
  set_target_properties(test_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_link_libraries(test_${name} PRIVATE ${_ft_UNPARSED_ARGUMENTS} football_testmain GTest::gtest GTest::gmock)
  # Where the sources and the build (with its sample disc) are: see
  # tests/common/TestPaths.h.
  target_compile_definitions(test_${name} PRIVATE
    FOOTBALL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" FOOTBALL_BUILD_DIR="${PROJECT_BINARY_DIR}")

  if(NOT _ft_TEST_FILTER)
    set(_ft_TEST_FILTER "*")
  endif()
  set(_entries ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_entries.cmake)
  set(_include ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_include.cmake)
  string(REPLACE ";" "," _split "${_ft_SPLIT_SUITES}")
  string(REPLACE ";" "," _props "${_ft_PROPERTIES}")
  file(GENERATE OUTPUT ${_include} CONTENT
"if(NOT EXISTS [=[${_entries}]=] OR [=[$<TARGET_FILE:test_${name}>]=] IS_NEWER_THAN [=[${_entries}]=])
  execute_process(COMMAND [=[${CMAKE_COMMAND}]=] [=[-DEXE=$<TARGET_FILE:test_${name}>]=] [=[-DOUT=${_entries}]=]
    [=[-DWORKDIR=${PROJECT_SOURCE_DIR}]=] [=[-DFILTER=${_ft_TEST_FILTER}]=] \"-DSPLIT=${_split}\"
    \"-DPROPS=${_props}\" -P [=[${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake]=] RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    add_test([=[test_${name}_listing]=] [=[${CMAKE_COMMAND}]=] -E false)
  endif()
endif()
include([=[${_entries}]=] OPTIONAL)
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()

# A Google Benchmark executable; registered with ctest as a short smoke run so
# the benchmarks keep building and running under the test build.
function(football_bench name)
  add_executable(bench_${name} ${ARGN})
  target_compile_options(bench_${name} PRIVATE ${FOOTBALL_BENCH_OPTIMISE})
  target_link_libraries(bench_${name} PRIVATE benchmark::benchmark)
  add_test(NAME bench_${name} COMMAND bench_${name} --benchmark_min_time=0.01)
  set_tests_properties(bench_${name} PROPERTIES TIMEOUT 600)
endfunction()
