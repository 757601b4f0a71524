// SPDX-License-Identifier: MIT
// Walks the cache-file fallback step by step for one realm and service,
// using the fallback's own reading, entry and resolution functions, and
// checks the walk against the fallback's real answer.
#ifndef EXPLAIN_FALLBACK_TRACE_H
#define EXPLAIN_FALLBACK_TRACE_H

#include <string>

#include "explain/facts.h"
#include "explain/services.h"

// Which files the fallback reads, in its order, what it takes from them and
// what lookup_from_cache answers for each probed socket type.
FallbackFacts trace_fallback(const std::string &realm, const NamedService &service);

#endif  // EXPLAIN_FALLBACK_TRACE_H
