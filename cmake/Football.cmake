# One static library per subsystem folder: every .cpp of the folder (not of
# its subfolders) is a source, so adding a file needs no edit here.
function(football_library name)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# One GoogleTest executable per folder under tests/, each test case its own
# ctest entry so ctest can run them in parallel.
function(football_test name)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${_srcs})
  target_link_libraries(test_${name} PRIVATE ${ARGN} football_testmain GTest::gtest GTest::gmock)
  gtest_discover_tests(test_${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES TIMEOUT 600)
  # Where the sources and the build (with its sample disc) are: see
  # tests/common/TestPaths.h.
  target_compile_definitions(test_${name} PRIVATE
    FOOTBALL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" FOOTBALL_BUILD_DIR="${PROJECT_BINARY_DIR}")
endfunction()

# A Google Benchmark executable; registered with ctest as a short smoke run so
# the benchmarks keep building and running under the test build.
function(football_bench name)
  add_executable(bench_${name} ${ARGN})
  target_link_libraries(bench_${name} PRIVATE benchmark::benchmark)
  add_test(NAME bench_${name} COMMAND bench_${name} --benchmark_min_time=0.01)
  set_tests_properties(bench_${name} PROPERTIES TIMEOUT 600)
endfunction()
