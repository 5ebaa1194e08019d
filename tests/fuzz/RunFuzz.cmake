# Builds the fuzz target with -fsanitize=fuzzer,address,undefined and runs it.
set(_sources
  ${SOURCE_DIR}/tests/fuzz/DiscFuzz.cpp
  ${SOURCE_DIR}/core/Pack.cpp
  ${SOURCE_DIR}/core/PackWriter.cpp
  ${SOURCE_DIR}/core/ChunkFileTable.cpp)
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
