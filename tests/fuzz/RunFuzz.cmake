# Builds a fuzz target (FUZZ_TARGET anim: the animation files; otherwise the disc's) with -fsanitize=fuzzer,address,undefined and runs it.
if(FUZZ_TARGET STREQUAL "anim")
  set(_sources
    ${SOURCE_DIR}/tests/fuzz/AnimFuzz.cpp
    ${SOURCE_DIR}/anim/layer/AnimPackFormat.cpp
    ${SOURCE_DIR}/anim/layer/HierarchyFormat.cpp)
else()
  set(_sources
    ${SOURCE_DIR}/tests/fuzz/DiscFuzz.cpp
    ${SOURCE_DIR}/core/Pack.cpp
    ${SOURCE_DIR}/core/PackWriter.cpp
    ${SOURCE_DIR}/core/ChunkFileTable.cpp)
endif()
execute_process(
  COMMAND ${CLANGXX} -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
          -I${SOURCE_DIR} ${_sources} -o ${OUT}
  RESULT_VARIABLE _built)
if(NOT _built EQUAL 0)
  message(FATAL_ERROR "fuzz target did not build")
endif()
file(MAKE_DIRECTORY ${OUT}-corpus)
execute_process(
  COMMAND ${OUT} -max_total_time=${SECONDS} -rss_limit_mb=2048 -max_len=4096 ${OUT}-corpus
  RESULT_VARIABLE _ran)
if(NOT _ran EQUAL 0)
  message(FATAL_ERROR "fuzz target found a fault")
endif()
