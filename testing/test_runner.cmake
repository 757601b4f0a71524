# SPDX-License-Identifier: MIT
# How every test program of this build is started: through the namespace
# runner, attached as the program's CROSSCOMPILING_EMULATOR, which add_test
# (for a command that names the target) and GoogleTest discovery both put in
# front of the program. The runner then adds the cross build's emulator and
# the wrapper that ZEL_TEST_WRAPPER names, so that a memory checker is an
# environment setting on an ordinary ctest run. CMake 3.25 has no
# TEST_LAUNCHER, and with 3.25 as the minimum version CMake 3.28 and later
# keep using the property in native builds too (policy CMP0158).
#
#   zel_test_program(TARGET [NAMESPACE RUNNER_OPTION...])
#
# NAMESPACE runs TARGET in a private namespace set up with the runner's
# options (see run_in_namespace.sh); without it, TARGET runs on the machine
# as it is. Tests that run a script name the runner, ZEL_NS_RUNNER, in their
# command and are never wrapped.
#
# ZEL_NS_RUNNER is the runner with this build's layout_facts.env as its
# --layout, one word that a test script can take as an argument.

set(ZEL_NS_RUNNER ${PROJECT_BINARY_DIR}/testing/run_in_namespace.sh)
file(CONFIGURE OUTPUT ${ZEL_NS_RUNNER} CONTENT "#!/bin/sh
exec '${CMAKE_CURRENT_LIST_DIR}/run_in_namespace.sh' --layout '${ZEL_LAYOUT_FACTS}' \"$@\"
" @ONLY)
file(CHMOD ${ZEL_NS_RUNNER} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

function(zel_test_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "NAMESPACE")
  set(runner ${ZEL_NS_RUNNER})
  if(DEFINED arg_NAMESPACE OR "NAMESPACE" IN_LIST arg_KEYWORDS_MISSING_VALUES)
    list(APPEND runner ${arg_NAMESPACE})
  else()
    list(APPEND runner --no-namespace)
  endif()
  foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
    list(APPEND runner --emulator ${word})
  endforeach()
  list(APPEND runner --wrap --)
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${runner}")
endfunction()
