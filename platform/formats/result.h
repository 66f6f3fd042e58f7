#pragma once
// FormatError, and the tree's Status / Result<T> seen from the format code.
//
//   Result<Graph> g = ReadNrbf(bytes);   // keel::Result, named here as formats::Result
//   if (!g.ok()) { Log::Error(g.status().message()); return; }
//
// Plain values: copy and move freely, any thread.

#include <stdexcept>

#include "platform/engine/status.h"

namespace keel::formats {

using keel::Result;
using keel::Status;
using keel::StatusCode;

// Thrown inside the format readers, writers and typed decoders, and turned into a Status at
// their API edge; it never leaves a function that returns Status or Result.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace keel::formats
