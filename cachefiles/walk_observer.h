// SPDX-License-Identifier: MIT
// What the fallback's walk tells, step by step as it happens, to a caller
// that must explain an answer (the explain command). The plug-in passes no
// observer; the steps cost it one test each.
//
// Hidden like the rest of cachefiles: never exported from the shared object.
#ifndef CACHEFILES_WALK_OBSERVER_H
#define CACHEFILES_WALK_OBSERVER_H

#include <krb5/krb5.h>
#include <stdint.h>
#include <sys/stat.h>

#include "safefile/safefile.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What one strict read of a cache file found. */
typedef struct CacheFileRead {
  SafeFileStatus status; /* of the strict open */
  int64_t bytes_read;    /* what the one read gave; -1 when it failed or never ran */
  int64_t file_size;     /* the file's size when the read filled the buffer; else -1 */
  /* What the strict open's check saw (safe_open_read_strict_record): the
   * refused or opened object's record, for a status that found one. */
  struct stat record;
} CacheFileRead;

/* These enums are shared with C, where an enum is an int: a smaller type in
 * C++ would give the two languages different layouts of the observer's
 * arguments. */
/* NOLINTBEGIN(performance-enum-size) */

/* What an entry search met: the entry, or which half of it was missing. */
typedef enum CacheEntryFound {
  CACHE_ENTRY_UNSEARCHED = 0, /* no text was searched: the domain controller's host */
  CACHE_ENTRY_FOUND = 1,
  CACHE_ENTRY_NO_KEY = 2,  /* the key is nowhere in the text */
  CACHE_ENTRY_NO_COMMA = 3 /* the key is there, but no comma follows its value */
} CacheEntryFound;

/* Where the host came from. */
typedef enum CacheHostSource {
  CACHE_HOST_ENTRY = 1,            /* the per-realm file's entry for the service */
  CACHE_HOST_WHOLE_TEXT = 2,       /* the per-realm file's whole text */
  CACHE_HOST_DOMAIN_CONTROLLER = 3 /* the domain-controller file */
} CacheHostSource;
/* NOLINTEND(performance-enum-size) */

/* One cache file the walk came to. */
typedef struct CacheFileStep {
  const char *path;
  int32_t tried; /* 0: never opened, the realm has a slash in it */
  int32_t size;  /* the buffer it is read into: a file must be shorter */
  CacheFileRead read;
  const char *text; /* the text taken in, terminated; null when refused */
  /* 1: not found because the agent's state folder is not there either */
  int32_t state_dir_absent;
} CacheFileStep;

/* Every slot must be set; the pointers passed live only during the call. */
typedef struct CacheLookupObserver {
  void *context;
  void (*realm_lowered)(void *context, const char *lowered);
  void (*file)(void *context, const CacheFileStep *step);
  void (*domain_compared)(void *context, const char *domain, int32_t matches);
  /* Told just before the host is resolved; entry is what the per-realm
   * file's entry search met, CACHE_ENTRY_UNSEARCHED for the domain
   * controller. */
  void (*host_chosen)(void *context, const char *host, CacheHostSource source,
                      CacheEntryFound entry, const char *key, int32_t port);
  void (*resolved)(void *context, int32_t socket_type, int32_t resolver_error,
                   krb5_error_code result);
} CacheLookupObserver;

#ifdef __cplusplus
}
#endif

#endif /* CACHEFILES_WALK_OBSERVER_H */
