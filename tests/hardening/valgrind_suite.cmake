# SPDX-License-Identifier: MIT
# Runs every compiled test binary of a build under valgrind memcheck, once
# each (all of its cases in one process), the way CTest would run it: behind
# the namespace runner when CTest does so, with the test's environment and
# working folder. Fails when any run reports an error: an invalid access, a
# use of an uninitialised value, or a definite or indirect leak.
#
#   cmake -DBUILD_DIR=build [-DEXCLUDE_LABELS=e2e;fuzz] [-DLOG_DIR=dir]
#         -P tests/hardening/valgrind_suite.cmake
#
# Scripts among the tests (shell, Python) are left out: they run other
# programs, not the plug-in's code. ZEL_STEADY_LOOKUPS lowers the long runs
# to what valgrind's pace allows.
cmake_minimum_required(VERSION 3.25)

if(NOT BUILD_DIR)
  message(FATAL_ERROR "BUILD_DIR is not set")
endif()
get_filename_component(BUILD_DIR "${BUILD_DIR}" ABSOLUTE)
if(NOT LOG_DIR)
  set(LOG_DIR ${BUILD_DIR}/valgrind)
endif()
file(MAKE_DIRECTORY ${LOG_DIR})
find_program(CTEST ctest REQUIRED)
find_program(VALGRIND valgrind REQUIRED)
set(valgrind_command ${VALGRIND} --quiet --error-exitcode=99 --leak-check=full
    --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect
    --track-origins=yes)

execute_process(COMMAND ${CTEST} --test-dir ${BUILD_DIR} --show-only=json-v1
                OUTPUT_VARIABLE json RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "ctest could not list the tests of ${BUILD_DIR}")
endif()

# The value of one test property, or empty.
function(test_property json index wanted out)
  set(value "")
  string(JSON count ERROR_VARIABLE none LENGTH "${json}" tests ${index} properties)
  if(NOT none AND count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(p RANGE ${last})
      string(JSON name GET "${json}" tests ${index} properties ${p} name)
      if(name STREQUAL wanted)
        string(JSON type TYPE "${json}" tests ${index} properties ${p} value)
        if(type STREQUAL "ARRAY")
          string(JSON n LENGTH "${json}" tests ${index} properties ${p} value)
          math(EXPR n_last "${n} - 1")
          foreach(v RANGE ${n_last})
            string(JSON item GET "${json}" tests ${index} properties ${p} value ${v})
            list(APPEND value "${item}")
          endforeach()
        else()
          string(JSON value GET "${json}" tests ${index} properties ${p} value)
        endif()
      endif()
    endforeach()
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(is_elf path out)
  set(${out} FALSE PARENT_SCOPE)
  if(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
    file(READ "${path}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endif()
endfunction()

string(JSON test_count LENGTH "${json}" tests)
math(EXPR last_test "${test_count} - 1")
set(seen "")
set(failed "")
set(ran 0)
foreach(i RANGE ${last_test})
  string(JSON name GET "${json}" tests ${i} name)
  string(JSON argc ERROR_VARIABLE no_command LENGTH "${json}" tests ${i} command)
  if(no_command)
    continue()
  endif()
  test_property("${json}" ${i} LABELS labels)
  set(excluded FALSE)
  foreach(label IN LISTS labels)
    if(label IN_LIST EXCLUDE_LABELS)
      set(excluded TRUE)
    endif()
  endforeach()
  if(excluded)
    continue()
  endif()

  set(command "")
  math(EXPR last_arg "${argc} - 1")
  foreach(a RANGE ${last_arg})
    string(JSON arg GET "${json}" tests ${i} command ${a})
    list(APPEND command "${arg}")
  endforeach()
  # Behind the namespace runner the binary follows its "--".
  set(binary_at 0)
  list(GET command 0 first)
  if(first MATCHES "run_in_namespace\\.sh$")
    list(FIND command "--" separator)
    math(EXPR binary_at "${separator} + 1")
  endif()
  list(GET command ${binary_at} binary)
  # Only the build's own programs: an interpreter running a script is not.
  is_elf("${binary}" elf)
  string(FIND "${binary}" "${BUILD_DIR}/" in_build)
  if(NOT elf OR NOT in_build EQUAL 0)
    continue()
  endif()

  set(run "")
  set(index 0)
  foreach(arg IN LISTS command)
    if(index EQUAL binary_at)
      list(APPEND run ${valgrind_command})
    endif()
    if(NOT arg MATCHES "^--gtest_filter=")
      list(APPEND run "${arg}")
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  test_property("${json}" ${i} ENVIRONMENT environment)
  test_property("${json}" ${i} WORKING_DIRECTORY directory)
  set(key "${run}|${environment}|${directory}")
  string(REPLACE ";" " " key "${key}")
  if(key IN_LIST seen)
    continue()
  endif()
  list(APPEND seen "${key}")
  if(NOT directory)
    set(directory ${BUILD_DIR})
  endif()

  get_filename_component(binary_name "${binary}" NAME)
  set(log ${LOG_DIR}/${binary_name}.${ran}.log)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ZEL_STEADY_LOOKUPS=2000 ${environment} ${run}
    WORKING_DIRECTORY ${directory}
    OUTPUT_FILE ${log} ERROR_FILE ${log}.stderr
    RESULT_VARIABLE result)
  math(EXPR ran "${ran} + 1")
  if(result EQUAL 0)
    message(STATUS "valgrind clean: ${binary_name}")
  else()
    message(STATUS "valgrind FAILED (${result}): ${binary_name}; see ${log}.stderr")
    list(APPEND failed ${binary_name})
  endif()
endforeach()

if(ran EQUAL 0)
  message(FATAL_ERROR "no test binary found in ${BUILD_DIR}")
endif()
if(failed)
  message(FATAL_ERROR "valgrind found errors in: ${failed}")
endif()
message(STATUS "valgrind: ${ran} test binaries clean")
