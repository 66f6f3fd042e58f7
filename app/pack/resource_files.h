#pragma once
// The two text files that describe a resource set: "version.txt" (the set's version text) and
// "files.txt" (one line "<path>|<content tag>" per content file, in fetch order; the tag is the
// file's SHA-256 in lower-case hexadecimal).
//
//   std::string version = CheckVersionText(ReadWholeFile(src / "version.txt"), file);  // "1.0"
//   std::string list = FileListText(serverFolder, {"Android/Android", "data/ui"});
//
// Any thread.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace keel::app::pack {

// The version text without surrounding white space. PackError naming file unless it has at
// least two "."-separated fields of which the first two are 32-bit decimal integers (white
// space around them and a leading sign allowed).
std::string CheckVersionText(std::string_view text, const std::string& file);
// The file list of the files at root / each entry, in the order given. PackError naming an
// entry whose path holds "|" or a line break.
std::string FileListText(const std::filesystem::path& root,
                         const std::vector<std::string>& entries);

}  // namespace keel::app::pack
