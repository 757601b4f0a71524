// SPDX-License-Identifier: MIT
// The fallback's walk told step by step as it happens, for a caller that
// must explain an answer (the explain command). The plug-in passes no
// observer; the steps cost it one test each.
//
// Hidden like the rest of cachefiles: never exported from the shared object.
#ifndef CACHEFILES_OBSERVED_LOOKUP_H
#define CACHEFILES_OBSERVED_LOOKUP_H

#include <stdint.h>

#include "cachefiles/cachefiles.h"
#include "safefile/safefile.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What one strict read of a cache file found. */
typedef struct CacheFileRead {
  SafeFileStatus status; /* of the strict open */
  int64_t bytes_read;    /* what the one read gave; -1 when it failed or never ran */
  int64_t file_size;     /* the file's size when the read filled the buffer; else -1 */
} CacheFileRead;

/* read_cache_file, and what it found in *report. */
int32_t read_cache_file_reporting(const char *path, char *buffer, int32_t size,
                                  CacheFileRead *report);

/* select_host, and *from_entry 1 when key's entry named the host, 0 when
 * the whole text did. */
int32_t select_host_reporting(char *host, int32_t host_size, const char *key, char *text,
                              int32_t *from_entry);

/* resolve_host, and getaddrinfo's own result in *resolver_error (0 when it
 * resolved), for gai_strerror. */
krb5_error_code resolve_host_reporting(const char *host, struct addrinfo **list_out,
                                       int32_t socket_type, int32_t port, int32_t *resolver_error);

/* Where the host came from. Declared for C as well, where an enum is an
 * int: a smaller type in C++ would give the two languages different
 * layouts of the observer's arguments. */
/* NOLINTBEGIN(performance-enum-size) */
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
} CacheFileStep;

/* Every slot must be set; the pointers passed live only during the call. */
typedef struct CacheLookupObserver {
  void *context;
  void (*realm_lowered)(void *context, const char *lowered);
  void (*file)(void *context, const CacheFileStep *step);
  void (*domain_compared)(void *context, const char *domain, int32_t matches);
  /* Told just before the host is resolved. */
  void (*host_chosen)(void *context, const char *host, CacheHostSource source, const char *key,
                      int32_t port);
  void (*resolved)(void *context, int32_t socket_type, int32_t resolver_error,
                   krb5_error_code result);
} CacheLookupObserver;

/* lookup_from_cache, telling observer each step when it is not null. */
krb5_error_code lookup_from_cache_observed(const char *realm, enum locate_service_type service_type,
                                           int32_t socket_type, int32_t address_family,
                                           struct addrinfo **list_out,
                                           const CacheLookupObserver *observer);

#ifdef __cplusplus
}
#endif

#endif /* CACHEFILES_OBSERVED_LOOKUP_H */
