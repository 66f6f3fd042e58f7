#pragma once
// The file list ("files.txt") of a resource set: entries "<path>|<content tag>[|...]" separated by
// "\n", read as the update flow compares two lists, and the check that a listed path is safe to
// write below the writable folder.
//
//   std::vector<std::string> fetch = FileListDifference(serverList, localList);
//   if (std::optional<std::string> why = RefuseListPath("../etc/passwd")) ...   // refused
//
// Pure functions; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keel::shell {

struct FileListEntry {
    std::string_view path;  // field 1
    std::string_view tag;   // field 2, compared as exact text (a "\r" before "\n" stays in it)
};

// The entries of a list in order; lines with fewer than two "|" fields are skipped. The views
// point into `text`.
std::vector<FileListEntry> ParseFileList(std::string_view text);

// The entries of `newer` to fetch, in newer's order: every entry whose path is absent from `older`
// or whose tag differs from the tag of the path's FIRST entry in `older`. A path listed twice in
// `newer` comes twice. Linear in the two lists' sizes.
std::vector<FileListEntry> ChangedEntries(const std::vector<FileListEntry>& newer,
                                          const std::vector<FileListEntry>& older);
// The paths of ChangedEntries over the two list texts.
std::vector<std::string> FileListDifference(std::string_view newer, std::string_view older);

// Why a listed path may not be written below the writable folder, or nullopt when it may: empty,
// absolute, a drive prefix ("C:"), a backslash or NUL, an empty, "." or ".." segment, or a
// segment longer than the file system's name limit (255 bytes).
std::optional<std::string> RefuseListPath(std::string_view path);

}  // namespace keel::shell
