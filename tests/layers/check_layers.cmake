# Runs .ci/check-layers on a copy of src/ and tools/: the tree as it is
# passes, and each include of the table below, added to the copy, fails it
# with its line named.
file(REMOVE_RECURSE ${WORK_DIR})
file(COPY ${SOURCE_DIR}/src ${SOURCE_DIR}/tools DESTINATION ${WORK_DIR})

function(check expect_fail what)
  execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/.ci/check-layers ${WORK_DIR}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expect_fail AND rc EQUAL 0)
    message(FATAL_ERROR "check-layers passes ${what}")
  elseif(NOT expect_fail AND NOT rc EQUAL 0)
    message(FATAL_ERROR "check-layers fails ${what}:\n${out}")
  endif()
  set(LAST_OUTPUT "${out}" PARENT_SCOPE)
endfunction()

check(FALSE "the project's tree")

# file | added line | what the report must say
set(cases
  "src/sys/sys_env.cpp|#include \"util/base/util_str.h\"|may not include src/util/base"
  "src/util/stream/util_file.cpp|#include \"util/pattern/util_wildcard.h\"|share rank"
  "src/util/base/util_str.h|#include <util/cont/util_array.h>|may not include src/util/cont"
  "src/util/geo/util_vec.h|#include \"../snake/util_snk.h\"|may not include src/util/snake"
  "src/util/os/util_time.h|#include \"morvane_util.h\"|may not include src (rank"
  "src/util/extra/util_extra.h|#pragma once|src/util/extra has no rank")
foreach(case ${cases})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 file)
  list(GET fields 1 line)
  list(GET fields 2 reason)
  file(APPEND ${WORK_DIR}/${file} "${line}\n")
  check(TRUE "${line} in ${file}")
  string(FIND "${LAST_OUTPUT}" "${file}" at_file)
  string(FIND "${LAST_OUTPUT}" "${reason}" at_reason)
  if(at_file EQUAL -1 OR at_reason EQUAL -1)
    message(FATAL_ERROR "the report of ${line} in ${file} lacks \"${reason}\":\n${LAST_OUTPUT}")
  endif()
  if(EXISTS ${SOURCE_DIR}/${file})
    configure_file(${SOURCE_DIR}/${file} ${WORK_DIR}/${file} COPYONLY)
  else()
    file(REMOVE ${WORK_DIR}/${file})
  endif()
endforeach()

# A system header is no include of ours, whatever its path looks like.
file(APPEND ${WORK_DIR}/src/util/base/util_str.cpp "#include <sys/stat.h>\n")
check(FALSE "a system header")
