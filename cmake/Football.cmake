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
# Sections per function with the links' --gc-sections do not lift it: a
# reference from a dropped function still brings in the file that defines
# what it names, and with it that file's globals, which AddressSanitizer
# registers (and so keeps) with all they point to.
function(football_compile_file_by_file name)
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
endfunction()

# The standard headers most of the game's sources include, precompiled where
# FOOTBALL_PCH is on.
set(FOOTBALL_PCH_HEADERS <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <cmath> <algorithm> <memory> <string>
  <vector>)

# The static libraries of the folders given precompile FOOTBALL_PCH_HEADERS:
# the platform its own, the others one header shared by those of the same
# options (the libraries of FOOTBALL_COLD_LIBRARIES one, the rest another),
# rather than one each, which cost as much as a unit of code each.
function(football_precompile_libraries)
  if(NOT FOOTBALL_PCH)
    return()
  endif()
  foreach(_dir ${ARGN})
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${_dir}/CMakeLists.txt)
      continue()
    endif()
    get_property(_targets DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_target ${_targets})
      get_target_property(_type ${_target} TYPE)
      if(NOT _type STREQUAL "STATIC_LIBRARY")
        continue()
      endif()
      football_links_platform(${_target} _platform)
      if(_target STREQUAL "platform" OR NOT _platform)
        target_precompile_headers(${_target} PRIVATE ${FOOTBALL_PCH_HEADERS})
      elseif(FOOTBALL_COLD_OPTIMISE AND _target IN_LIST FOOTBALL_COLD_LIBRARIES)
        football_shared_pch(football_cold_library_pch HEADERS ${FOOTBALL_PCH_HEADERS}
          OPTIONS ${FOOTBALL_COLD_OPTIMISE} LIBS platform)
        target_precompile_headers(${_target} REUSE_FROM football_cold_library_pch)
      else()
        football_shared_pch(football_library_pch HEADERS ${FOOTBALL_PCH_HEADERS} LIBS platform)
        target_precompile_headers(${_target} REUSE_FROM football_library_pch)
      endif()
    endforeach()
  endforeach()
endfunction()

# Whether a target links the platform library, directly or through the
# libraries it links (a precompiled header holds the platform's definitions).
function(football_links_platform target out)
  set(_pending ${target})
  set(_seen "")
  set(_found FALSE)
  while(_pending AND NOT _found)
    list(POP_FRONT _pending _t)
    if(_t STREQUAL "platform")
      set(_found TRUE)
    elseif(TARGET ${_t} AND NOT _t IN_LIST _seen)
      list(APPEND _seen ${_t})
      get_target_property(_libs ${_t} LINK_LIBRARIES)
      get_target_property(_ilibs ${_t} INTERFACE_LINK_LIBRARIES)
      foreach(_lib IN LISTS _libs _ilibs)
        if(_lib AND NOT _lib MATCHES "NOTFOUND$")
          list(APPEND _pending ${_lib})
        endif()
      endforeach()
    endif()
  endwhile()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# A precompiled header made once, with the options given, for the targets
# that take it with `target_precompile_headers(<target> REUSE_FROM <name>)`:
# the test executables, the benchmarks and the tools, whose one or two units
# each would not pay for a header of their own. LIBS: the libraries whose
# include folders and definitions (SDL's) the users share.
function(football_shared_pch name)
  cmake_parse_arguments(PARSE_ARGV 1 _pch "" "" "HEADERS;OPTIONS;LIBS")
  if(TARGET ${name})
    return()
  endif()
  set(_src ${PROJECT_BINARY_DIR}/${name}.cpp)
  file(WRITE ${_src} "")
  add_library(${name} OBJECT ${_src})
  target_compile_options(${name} PRIVATE ${_pch_OPTIONS})
  target_link_libraries(${name} PRIVATE ${_pch_LIBS})
  target_precompile_headers(${name} PRIVATE ${_pch_HEADERS})
endfunction()

# One GoogleTest executable per folder under tests/. Its ctest entries are
# made when ctest starts (cmake/TestSuites.cmake): one per test suite, so
# ctest runs the suites in parallel, or one per case for the suites named
# after SPLIT_SUITES. After the libraries, optionally TEST_FILTER (a gtest
# filter of the cases given entries), PROPERTIES (more ctest properties of
# every entry) and COSTS (ENTRY=SECONDS: what an entry was measured to take,
# for the order of a run without ctest's figures of an earlier one).
function(football_test name)
  cmake_parse_arguments(PARSE_ARGV 1 _ft "" "TEST_FILTER" "SPLIT_SUITES;PROPERTIES;COSTS")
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
  if(FOOTBALL_PCH)
    football_shared_pch(football_test_pch HEADERS <gtest/gtest.h> <gmock/gmock.h> ${FOOTBALL_PCH_HEADERS}
      OPTIONS ${FOOTBALL_TEST_OPTIMISE} LIBS platform GTest::gtest GTest::gmock)
    target_precompile_headers(test_${name} REUSE_FROM football_test_pch)
  endif()

  if(NOT _ft_TEST_FILTER)
    set(_ft_TEST_FILTER "*")
  endif()
  set(_entries ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_entries.cmake)
  set(_include ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_include.cmake)
  string(REPLACE ";" "," _split "${_ft_SPLIT_SUITES}")
  string(REPLACE ";" "," _props "${_ft_PROPERTIES}")
  string(REPLACE ";" "," _costs "${_ft_COSTS}")
  file(GENERATE OUTPUT ${_include} CONTENT
"if(NOT EXISTS [=[${_entries}]=] OR [=[$<TARGET_FILE:test_${name}>]=] IS_NEWER_THAN [=[${_entries}]=]
   OR [=[${_include}]=] IS_NEWER_THAN [=[${_entries}]=])
  execute_process(COMMAND [=[${CMAKE_COMMAND}]=] [=[-DEXE=$<TARGET_FILE:test_${name}>]=] [=[-DOUT=${_entries}]=]
    [=[-DWORKDIR=${PROJECT_SOURCE_DIR}]=] [=[-DFILTER=${_ft_TEST_FILTER}]=] \"-DSPLIT=${_split}\"
    \"-DPROPS=${_props}\" \"-DCOSTS=${_costs}\" -P [=[${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake]=] RESULT_VARIABLE _result)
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
  if(FOOTBALL_PCH)
    football_shared_pch(football_bench_pch HEADERS <benchmark/benchmark.h> ${FOOTBALL_PCH_HEADERS}
      OPTIONS ${FOOTBALL_BENCH_OPTIMISE} LIBS platform benchmark::benchmark)
    target_precompile_headers(bench_${name} REUSE_FROM football_bench_pch)
  endif()
  add_test(NAME bench_${name} COMMAND bench_${name} --benchmark_min_time=0.01)
  set_tests_properties(bench_${name} PROPERTIES TIMEOUT 600)
endfunction()
