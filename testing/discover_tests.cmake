# SPDX-License-Identifier: MIT
# zel_discover_tests(TARGET KIND kind TEST_PREFIX module. [gtest_discover_tests options...])
#
# The one way a GoogleTest binary's cases become tests: discovery at test
# time (DISCOVERY_MODE PRE_TEST), for binaries that list their cases through
# the namespace runner. Every case carries the labels of its module (the
# prefix's first word) and of its kind (test_labels.cmake). A listing that
# fails would stop CTest's whole run with a CMake error; here it becomes one
# failing test with the same labels, PREFIX.TARGET_NOT_DISCOVERED, whose output
# says why, and every other binary's tests still run.
include(GoogleTest)
include(${CMAKE_CURRENT_LIST_DIR}/test_labels.cmake)

set(ZEL_DISCOVERY_FAILED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/discovery_failed.cmake)

function(zel_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "KIND;TEST_PREFIX" "")
  zel_test_label_list(labels "${arg_TEST_PREFIX}" "${arg_KIND}")
  set(listed zel_discovered_${target})
  gtest_discover_tests(${target} TEST_PREFIX ${arg_TEST_PREFIX} ${arg_UNPARSED_ARGUMENTS}
    TEST_LIST ${listed} DISCOVERY_MODE PRE_TEST)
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
macro(zel_label_listed)
  foreach(zel_test IN LISTS ${listed})
    set_tests_properties(\${zel_test} PROPERTIES LABELS [==[${labels}]==])
  endforeach()
endmacro()
if(NOT EXISTS [==[${executable}]==])
  include([==[${discovery}]==])
  zel_label_listed()
  return()
endif()
execute_process(COMMAND${command} [==[${executable}]==] --gtest_list_tests
  RESULT_VARIABLE zel_listed OUTPUT_VARIABLE zel_listing ERROR_VARIABLE zel_listing
  TIMEOUT 60)
if(zel_listed EQUAL 0)
  include([==[${discovery}]==])
  zel_label_listed()
else()
  file(WRITE [==[${reason}]==]
    \"listing the tests of ${target} failed (\${zel_listed}):\\n\${zel_listing}\")
  add_test([==[${arg_TEST_PREFIX}${target}_NOT_DISCOVERED]==] [==[${CMAKE_COMMAND}]==]
    [==[-DREASON=${reason}]==] -P [==[${ZEL_DISCOVERY_FAILED_SCRIPT}]==])
  set_tests_properties([==[${arg_TEST_PREFIX}${target}_NOT_DISCOVERED]==] PROPERTIES LABELS [==[${labels}]==])
endif()
")
  list(APPEND includes ${guard})
  set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${includes})
endfunction()
