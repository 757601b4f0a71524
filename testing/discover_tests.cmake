# SPDX-License-Identifier: MIT
# zel_discover_tests(TARGET [gtest_discover_tests options...])
#
# GoogleTest discovery at test time (DISCOVERY_MODE PRE_TEST), for binaries
# that list their cases through the namespace runner. A listing that fails
# would stop CTest's whole run with a CMake error; here it becomes one
# failing test, TARGET_NOT_DISCOVERED, whose output says why, and every
# other binary's tests still run.
include(GoogleTest)

set(ZEL_DISCOVERY_FAILED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/discovery_failed.cmake)

function(zel_discover_tests target)
  gtest_discover_tests(${target} ${ARGN} DISCOVERY_MODE PRE_TEST)
  get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  list(POP_BACK includes discovery)

  get_target_property(emulator ${target} CROSSCOMPILING_EMULATOR)
  set(command "")
  if(emulator)
    foreach(word IN LISTS emulator)
      string(APPEND command " [==[${word}]==]")
    endforeach()
  endif()
  set(executable "$<TARGET_FILE:${target}>")
  set(reason ${CMAKE_CURRENT_BINARY_DIR}/${target}_discovery_failure.txt)
  set(guard ${CMAKE_CURRENT_BINARY_DIR}/${target}_guarded_discovery.cmake)
  file(GENERATE OUTPUT ${guard} CONTENT "\
if(NOT EXISTS [==[${executable}]==])
  include([==[${discovery}]==])
  return()
endif()
execute_process(COMMAND${command} [==[${executable}]==] --gtest_list_tests
  RESULT_VARIABLE zel_listed OUTPUT_VARIABLE zel_listing ERROR_VARIABLE zel_listing
  TIMEOUT 60)
if(zel_listed EQUAL 0)
  include([==[${discovery}]==])
else()
  file(WRITE [==[${reason}]==]
    \"listing the tests of ${target} failed (\${zel_listed}):\\n\${zel_listing}\")
  add_test(${target}_NOT_DISCOVERED [==[${CMAKE_COMMAND}]==]
    [==[-DREASON=${reason}]==] -P [==[${ZEL_DISCOVERY_FAILED_SCRIPT}]==])
endif()
")
  list(APPEND includes ${guard})
  set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${includes})
endfunction()
