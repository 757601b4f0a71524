// SPDX-License-Identifier: MIT
// Runs the cache-file fallback's own lookup for one realm and service with
// an observer, and keeps what it told of its walk.
#ifndef EXPLAIN_FALLBACK_TRACE_H
#define EXPLAIN_FALLBACK_TRACE_H

#include <string>

#include "explain/facts.h"
#include "explain/services.h"

// Which files the fallback read, in its order, what it took from them and
// what lookup_from_cache answered for each probed socket type.
FallbackFacts trace_fallback(const std::string &realm, const services::ServiceRow &service);

#endif  // EXPLAIN_FALLBACK_TRACE_H
