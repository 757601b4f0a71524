# SPDX-License-Identifier: MIT
# Code generation and linking as a distribution builds code for setuid
# programs: the plug-in runs inside them. Included after Sanitizers.cmake and
# before any target exists, so that every target of the tree gets the flags.
#
# A distribution build that brings flags of its own (dpkg-buildflags) may
# switch these off and rely on its own; passing both is harmless, since every
# flag here is one that such a build passes with the same value, and a
# _FORTIFY_SOURCE of its own is left as it is.
option(ZEL_HARDENED_BUILD "Build with stack protection, fortified calls and full RELRO" ON)

# Fortified calls need optimisation, and the sanitizers replace the very
# functions that they check: only optimised, unsanitized builds get them.
# A generator expression, for the compile options and for the face test.
set(ZEL_FORTIFIED "$<AND:$<BOOL:${ZEL_HARDENED_BUILD}>,$<CONFIG:Release,RelWithDebInfo,MinSizeRel>>")
if(ZEL_SANITIZE OR ZEL_FUZZ)
  set(ZEL_FORTIFIED 0)
else()
  string(TOUPPER "${CMAKE_BUILD_TYPE}" _zel_build_type)
  if("${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_zel_build_type}}" MATCHES
     "_FORTIFY_SOURCE")
    set(ZEL_FORTIFIED 0)
    message(STATUS "The compiler flags set _FORTIFY_SOURCE: the build keeps theirs")
  endif()
endif()

if(ZEL_HARDENED_BUILD)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection)
  # Indirect branch tracking and shadow stacks exist on x86 only.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i[3-6]86)$")
    add_compile_options(-fcf-protection)
  endif()
  # Their AArch64 counterparts: branch target identification and signed
  # return addresses.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    add_compile_options(-mbranch-protection=standard)
  endif()
  add_compile_definitions($<${ZEL_FORTIFIED}:_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro LINKER:-z,now LINKER:-z,noexecstack)
  # Bound at load time, a call through the PLT only adds a jump, and with
  # branch protection two instructions: call through the GOT, which RELRO
  # has made read-only.
  add_compile_options(-fno-plt)
endif()
