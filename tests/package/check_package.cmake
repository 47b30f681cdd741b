# Installs the built libraries into a scratch prefix, then builds and runs the
# example program against them through find_package, and a consumer that
# pulls the whole project in with add_subdirectory.
file(REMOVE_RECURSE ${WORK_DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}")
  endif()
  set(LAST_OUTPUT "${out}" PARENT_SCOPE)
endfunction()

set(generator -G "Unix Makefiles")
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix --config ${CONFIG})
run(${CMAKE_COMMAND} ${generator} -S ${SOURCE_DIR}/examples/hello -B ${WORK_DIR}/hello
    -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix -DCMAKE_CXX_COMPILER=${CXX}
    "-DCMAKE_CXX_FLAGS=${FLAGS}" -DCMAKE_BUILD_TYPE=${CONFIG})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/hello)
run(${WORK_DIR}/hello/hello)
if(NOT LAST_OUTPUT MATCHES "morvane_util")
  message(FATAL_ERROR "unexpected output of the example: ${LAST_OUTPUT}")
endif()

run(${CMAKE_COMMAND} ${generator} -S ${SOURCE_DIR}/tests/package/subdir -B ${WORK_DIR}/subdir
    -DMORVANE_UTIL_SOURCE_DIR=${SOURCE_DIR} -DCMAKE_CXX_COMPILER=${CXX}
    "-DCMAKE_CXX_FLAGS=${FLAGS}" -DCMAKE_BUILD_TYPE=${CONFIG})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/subdir --target consumer)
run(${WORK_DIR}/subdir/consumer)
if(NOT LAST_OUTPUT MATCHES "morvane_sys on ")
  message(FATAL_ERROR "unexpected output of the consumer: ${LAST_OUTPUT}")
endif()
