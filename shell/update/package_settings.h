#pragma once
// Package settings: named values of the installed package's settings.json (a JSON object at
// the top of the package folder), for settings that ship with the build rather than the code.
//
//   std::optional<std::string> key = ReadPackageSetting("scramblerKey");
//
// Reads the file on each call; call it once at start-up and keep the value. Any thread, once the
// package folder is set.

#include <optional>
#include <string>
#include <string_view>

namespace keel::shell {

// The text member `name` of <package folder>/settings.json. Absent when the file, the member or
// a text value is missing; a file that is not a JSON object, or a member that is not a text, is
// logged as an error.
std::optional<std::string> ReadPackageSetting(std::string_view name);

}  // namespace keel::shell
