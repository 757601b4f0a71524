// SPDX-License-Identifier: MIT
// The names that calls of open, stat, lstat, fstat and ftruncate link to:
// open64 and the others where the build asks a 32-bit C library for its
// large-file interfaces, the plain names elsewhere. Link-time seams define
// their wrappers under these names, as the build's -Wl,--wrap options name
// them (ZEL_LARGE_FILE_SUFFIX, from the top CMakeLists.txt).
#ifndef TESTING_SEAMS_LARGE_FILE_NAMES_H
#define TESTING_SEAMS_LARGE_FILE_NAMES_H

#define ZEL_JOIN_NAME_(name, suffix) name##suffix
#define ZEL_JOIN_NAME(name, suffix) ZEL_JOIN_NAME_(name, suffix)
#define ZEL_LARGE_FILE_NAME(name) ZEL_JOIN_NAME(name, ZEL_LARGE_FILE_SUFFIX)

#endif  // TESTING_SEAMS_LARGE_FILE_NAMES_H
