# SPDX-License-Identifier: MIT
# The build-step tools themselves. They run on the build machine, so they are
# built for it: by this tree in a native build, by the nested native build of
# build_machine/ when the tree is cross-compiled.
add_executable(elf_dual_rpath ${CMAKE_CURRENT_LIST_DIR}/elf_dual_rpath.cpp)
target_include_directories(elf_dual_rpath PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)

add_executable(layout_facts ${CMAKE_CURRENT_LIST_DIR}/layout_facts.cpp)
target_include_directories(layout_facts PRIVATE ${CMAKE_CURRENT_LIST_DIR}/.. ${KRB5_INCLUDE_DIRS})
target_compile_definitions(layout_facts PRIVATE ZEL_AGENT_LIBDIR="${ZEL_AGENT_LIBDIR}"
  ZEL_STANDIN_SUBDIR="${ZEL_STANDIN_SUBDIR}")
