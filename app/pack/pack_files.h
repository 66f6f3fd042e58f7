#pragma once
// File helpers of the content build: reading and writing whole files, and listing a folder's
// files in a fixed order, each failure a PackError naming the file.
//
//   for (const std::string& rel : ListFiles(src / "Assets")) ...   // "Res/ui/bg.png", sorted
//   std::string bytes = ReadWholeFile(src / "bundles.json");
//
// Any thread.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace keel::app::pack {

// The file's bytes; PackError "missing file" or "can't read" naming it.
std::string ReadWholeFile(const std::filesystem::path& file);
// Creates the parent folders and writes bytes; PackError naming the file on failure.
void WriteWholeFile(const std::filesystem::path& file, std::string_view bytes);
// Every regular file below folder, as paths relative to it with "/" between names, sorted by
// byte value. Names starting with "." (files and folders) are skipped. Empty when the folder
// does not exist; PackError when it can't be read.
std::vector<std::string> ListFiles(const std::filesystem::path& folder);

}  // namespace keel::app::pack
