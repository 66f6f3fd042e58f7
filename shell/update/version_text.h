#pragma once
// Version texts ("version.txt", for example "1.12") and the comparison that decides what the
// update flow does with the server's, the writable folder's and the package's versions.
//
//   std::optional<Version> v = ParseVersion("1.12\n");        // major 1, minor 12, value 10012
//   UpdateDecision d = CompareVersions(*server, *local, *package);
//
// Pure functions; any thread.

#include <cstdint>
#include <optional>
#include <string_view>

namespace keel::shell {

struct Version {
    int32_t major = 0;
    int32_t minor = 0;
    // major * 10000 + minor in 32-bit arithmetic (wraps as the content build's readers do).
    int32_t value() const;
};

// The first two "."-separated fields as signed 32-bit decimal integers, each allowing white space
// around it and a leading sign; further fields are not read. nullopt when there are fewer than two
// fields or one of the two is not such an integer.
std::optional<Version> ParseVersion(std::string_view text);

enum class UpdateDecision : int {
    UpToDate = 0,     // nothing to do
    NewPackage = 1,   // the server's major is ahead: a new package must be installed
    Download = 2,     // download the changed files from the server
    CopyPackage = 3,  // the package is newer than the writable folder: copy its files
};

UpdateDecision CompareVersions(Version server, Version local, Version package);

}  // namespace keel::shell
