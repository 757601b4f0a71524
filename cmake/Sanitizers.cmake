# SPDX-License-Identifier: MIT
# Sanitizer and fuzzing builds. Everything is instrumented alike, the plug-in
# included, so that a fault inside the shared object is caught when a test
# loads it with dlopen. Included before any target exists: the options below
# reach every target of the tree.
#
#   ZEL_SANITIZE=address  AddressSanitizer + UndefinedBehaviorSanitizer; the
#                         first report ends the process with an error.
#   ZEL_SANITIZE=thread   ThreadSanitizer.
#   ZEL_FUZZ=ON           libFuzzer targets in tests/fuzz/ (clang only, implies
#                         ZEL_SANITIZE=address).
set(ZEL_SANITIZE "" CACHE STRING "Sanitizer build: empty, address or thread")
set_property(CACHE ZEL_SANITIZE PROPERTY STRINGS "" address thread)
option(ZEL_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(ZEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT CMAKE_C_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZEL_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  if(ZEL_SANITIZE STREQUAL "")
    set(ZEL_SANITIZE address CACHE STRING "Sanitizer build: empty, address or thread" FORCE)
  elseif(NOT ZEL_SANITIZE STREQUAL "address")
    message(FATAL_ERROR "ZEL_FUZZ runs under ZEL_SANITIZE=address, not ${ZEL_SANITIZE}")
  endif()
endif()

if(ZEL_SANITIZE STREQUAL "address")
  set(ZEL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(ZEL_SANITIZE STREQUAL "thread")
  set(ZEL_SANITIZER_FLAGS -fsanitize=thread)
elseif(NOT ZEL_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ZEL_SANITIZE must be empty, address or thread, not '${ZEL_SANITIZE}'")
endif()

if(ZEL_SANITIZER_FLAGS)
  # Frame pointers give whole stacks in reports at little cost.
  add_compile_options(${ZEL_SANITIZER_FLAGS} -fno-omit-frame-pointer)
  # The plug-in is linked by the C driver with -z defs: the driver must pull
  # in the sanitizer run-times for the shared object too, which it does when
  # it sees the same flags on the link line.
  add_link_options(${ZEL_SANITIZER_FLAGS})
endif()

if(ZEL_FUZZ)
  # Coverage feedback everywhere; only the fuzz targets link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
