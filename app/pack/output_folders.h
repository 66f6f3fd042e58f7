#pragma once
// Output folders of the content build: which existing folders a build may replace (those a
// previous build marked as its own with MARKER_FILE), and moving a finished build's folders in
// together, so that a failure leaves every previous one in place.
//
//   CheckReplaceable(out / "server");                  // PackError when the user's folder is there
//   SwapIn(work, out, {"server", "package"});          // work/server -> out/server, ...
//
// Any thread; one build per output folder at a time.

#include <filesystem>
#include <string>
#include <vector>

namespace keel::app::pack {

// PackError naming folder when it exists but holds no MARKER_FILE (or is not a folder).
void CheckReplaceable(const std::filesystem::path& folder);

// Moves work/<name> to out/<name> for every name: the old out/<name> folders are first moved
// aside into work/old. PackError when a move fails, after putting every folder back.
void SwapIn(const std::filesystem::path& work, const std::filesystem::path& out,
            const std::vector<std::string>& names);

}  // namespace keel::app::pack
