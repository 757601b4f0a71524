# SPDX-License-Identifier: MIT
# Every test carries two labels, so that `ctest -L` can pick any set of them:
# its module, the first word of its name (safefile.…, explain.…), and its
# kind, one of ZEL_TEST_KINDS:
#   unit       self-contained: no namespace, no tool beyond the build's own;
#              the package build runs exactly these (ctest -L unit)
#   namespace  the built code inside a private namespace of
#              testing/run_in_namespace.sh
#   e2e        the system's Kerberos clients against a loopback KDC
#   package    the Debian package, built and checked
#   fuzz       bounded libFuzzer runs
#   tool       needs a tool the package build lacks (Python, cross
#              compilers, mandoc, a nested build), but no namespace
# The test testing.labels fails when a test lacks either.
set(ZEL_TEST_KINDS unit namespace e2e package fuzz tool)

# The labels of a test called name (or of every test whose names start with
# name.), of kind, with extra labels after them.
function(zel_test_label_list out name kind)
  if(NOT kind IN_LIST ZEL_TEST_KINDS)
    message(FATAL_ERROR "test ${name}: kind '${kind}' is none of ${ZEL_TEST_KINDS}")
  endif()
  string(REGEX REPLACE "\\..*" "" module "${name}")
  set(${out} ${module} ${kind} ${ARGN} PARENT_SCOPE)
endfunction()

# zel_test_labels(KIND kind TESTS name... [ALSO label...])
function(zel_test_labels)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "KIND" "TESTS;ALSO")
  foreach(name IN LISTS arg_TESTS)
    zel_test_label_list(labels ${name} "${arg_KIND}" ${arg_ALSO})
    set_property(TEST ${name} PROPERTY LABELS ${labels})
  endforeach()
endfunction()
