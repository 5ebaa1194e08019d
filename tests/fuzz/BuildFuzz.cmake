# Configures and builds the fuzz targets with clang in BUILD_DIR (the
# libraries they link are built there too, with libFuzzer's coverage).
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G Ninja
          -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOOTBALL_FUZZ=ON
          -DCMAKE_C_COMPILER=${CLANG} -DCMAKE_CXX_COMPILER=${CLANGXX}
  RESULT_VARIABLE _configured OUTPUT_QUIET)
if(NOT _configured EQUAL 0)
  message(FATAL_ERROR "the fuzz build did not configure")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target fuzz_targets -j 4
  RESULT_VARIABLE _built OUTPUT_VARIABLE _log ERROR_VARIABLE _log)
if(NOT _built EQUAL 0)
  message(FATAL_ERROR "the fuzz targets did not build:\n${_log}")
endif()
