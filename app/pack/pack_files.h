#pragma once
// File helpers of the content build: reading and writing whole files, and listing a folder's
// files in a fixed order, each failure a PackError naming the file.
//
//   for (const std::string& rel : ListFiles(src / "Assets")) ...   // "Res/ui/bg.png", sorted
//   std::string bytes = ReadWholeFile(src / "bundles.json");
//
// Any thread.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace keel::app::pack {

// The file's bytes; PackError "missing file" or "can't read" naming it.
std::string ReadWholeFile(const std::filesystem::path& file);
// Creates the parent folders and writes bytes; PackError naming the file on failure.
void WriteWholeFile(const std::filesystem::path& file, std::string_view bytes);
// Calls each with the file's bytes a piece at a time; PackError naming the file on failure.
void ReadFileInPieces(const std::filesystem::path& file,
                      const std::function<void(std::string_view)>& each);
// Copies a file, creating the target's folders; PackError naming the file on failure.
void CopyWholeFile(const std::filesystem::path& from, const std::filesystem::path& to);
// Every regular file below folder, as paths relative to it with "/" between names, sorted by
// byte value. Names starting with "." (files and folders) are skipped. A symbolic link to a file
// is listed when it leads inside within (any file when within is empty); a link to a folder, a
// dangling link or one leading outside within is a PackError naming the link. Empty when the
// folder does not exist; PackError when it can't be read.
std::vector<std::string> ListFiles(const std::filesystem::path& folder,
                                   const std::filesystem::path& within = {});
// Whether inner is outer or below it, symbolic links resolved.
bool IsInside(const std::filesystem::path& inner, const std::filesystem::path& outer);

}  // namespace keel::app::pack
