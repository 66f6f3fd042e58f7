#pragma once
// KEEL_FAIL_IF: how shell code reports a failure. When the condition holds it logs the message at
// error level, with the file and line of the check opening the log entry's stack trace (the
// message itself stays as written, since scripts and tools match it), and returns the empty result.
//
//   KEEL_FAIL_IF(!bundle, nullptr, "Load AssetBundle Error: " + path);
//   KEEL_FAIL_IF(name.empty(), , "no name");          // in a function returning void
//   KEEL_CO_FAIL_IF(!view, "Start-up stopped: ...");  // in a routine: ends it
//
// Any thread (the engine log is thread-safe). The message is evaluated only when the check fails.

#include "platform/engine/log.h"

#define KEEL_FAIL_LOCATION_TEXT(file, line) file ":" #line
#define KEEL_FAIL_LOCATION(file, line) KEEL_FAIL_LOCATION_TEXT(file, line)

#define KEEL_FAIL_IF(cond, ret, msg)                                                    \
    do {                                                                                \
        if (cond) {                                                                     \
            ::keel::engine::Log::ErrorAt((msg), KEEL_FAIL_LOCATION(__FILE__, __LINE__)); \
            return ret;                                                                 \
        }                                                                               \
    } while (false)

#define KEEL_CO_FAIL_IF(cond, msg)                                                      \
    do {                                                                                \
        if (cond) {                                                                     \
            ::keel::engine::Log::ErrorAt((msg), KEEL_FAIL_LOCATION(__FILE__, __LINE__)); \
            co_return;                                                                  \
        }                                                                               \
    } while (false)
