# Runs one fuzz target for SECONDS over its corpus (seeded by the target from
# DISC, the staged sample disc, and SOURCE_DIR). Inputs that fail are kept in
# ARTIFACTS; see README.md for adding them to the tests.
file(MAKE_DIRECTORY ${CORPUS} ${ARTIFACTS})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env FOOTBALL_FUZZ_DISC=${DISC} FOOTBALL_FUZZ_SOURCE=${SOURCE_DIR}
          ${EXE} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=1536 -malloc_limit_mb=512
          -artifact_prefix=${ARTIFACTS}/ -print_final_stats=1 ${CORPUS}
  RESULT_VARIABLE _ran)
if(NOT _ran EQUAL 0)
  message(FATAL_ERROR "fuzz target ${EXE} found a fault; the input is in ${ARTIFACTS}")
endif()
