#pragma once
// ReadJson: parses JSON text from outside (layouts, materials, skeleton data, settings, bundle
// indexes) into a document, refusing nesting deeper than a fixed limit, so that copying or
// walking the document cannot exhaust the stack, and naming line and column of a syntax error.
//
//   std::string error;
//   std::optional<nlohmann::json> j = ReadJson(text, &error);
//   if (!j) Log::Error(file + ": " + error);   // "line 3, column 7: syntax error while parsing ..."
//
// Any thread; the document returned is the caller's.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace keel::engine {

// Arrays and objects may nest this deep (the outermost counts 1); deeper text is refused.
inline constexpr int JSON_MAX_DEPTH = 512;

// The document, or nullopt with *error saying why (syntax error with its line and column, or
// the nesting limit).
std::optional<nlohmann::json> ReadJson(std::string_view text, std::string* error,
                                       int maxDepth = JSON_MAX_DEPTH);

}  // namespace keel::engine
