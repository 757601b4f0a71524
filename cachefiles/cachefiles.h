// SPDX-License-Identifier: MIT
// The local agent's cache files: reading them, picking a host out of them and
// answering a lookup from them when the agent itself cannot. Each step has
// one form: what it saw goes to an optional report, and a null report makes
// it the plain step the plug-in runs.
//
// Compiled with hidden visibility: these are shared with the tests and the
// plug-in's own code, never exported from the shared object.
#ifndef CACHEFILES_CACHEFILES_H
#define CACHEFILES_CACHEFILES_H

#include <krb5/krb5.h>
#include <krb5/locate_plugin.h>
#include <netdb.h>
#include <stdint.h>

#include "cachefiles/walk_observer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Size of the buffer the per-realm cache file is read into; read afresh by
 * every lookup, changed by nothing in the plug-in, and taken up to 64 KiB
 * (cache_layout::kRealmBufferLimit), since the buffer is on the stack. Only
 * declared here; its definition is a constant initialiser. */
extern uint64_t cache_file_buffer_size; /* NOLINT(bugprone-dynamic-static-initializers) */

/* 1 when the file at path passed the strict verified open and one read gave
 * 0 < n < size bytes, now terminated in buffer; 0 otherwise, and without
 * opening anything when size is 0 or less. What it found goes to *report
 * unless report is null. */
int32_t read_cache_file(const char *path, char *buffer, int32_t size, CacheFileRead *report);

/* *value_out becomes a 256-byte heap copy of key's value, or null. When a
 * value is returned, the comma that ended it in text is now a terminator.
 * 0, or ENOMEM when the text has the entry but no copy could be allocated:
 * then *value_out is null and text is unchanged. *found, unless found is
 * null, says whether the entry was there, or which half of it was not. */
int32_t find_entry_value(char **value_out, char *text, const char *key, CacheEntryFound *found);

/* host receives key's value from text, or else (no entry for key) the whole
 * text, cut to host_size - 1 characters and terminated. 0, or ENOMEM with
 * host empty when the entry's copy could not be allocated. *found as for
 * find_entry_value. */
int32_t select_host(char *host, int32_t host_size, const char *key, char *text,
                    CacheEntryFound *found);

/* IPv4 addresses of host on the port whose decimal text port_text is, with
 * the caller's socket type; getaddrinfo's own result (0 when it resolved)
 * goes to *resolver_error unless that is null, for gai_strerror. */
krb5_error_code resolve_host(const char *host, struct addrinfo **list_out, int32_t socket_type,
                             const char *port_text, int32_t *resolver_error);

/* The whole fallback: per-realm file, else the domain-controller file for the
 * agent's own domain, resolved on the service's port. ENOMEM when the
 * per-realm file's entry could not be copied. Each step is told to observer
 * as it happens, unless observer is null. service_type is the integer the
 * host's enumeration is passed in, whatever its value. */
krb5_error_code lookup_from_cache(const char *realm, unsigned int service_type, int32_t socket_type,
                                  int32_t address_family, struct addrinfo **list_out,
                                  const CacheLookupObserver *observer);

#ifdef __cplusplus
}
#endif

#endif /* CACHEFILES_CACHEFILES_H */
