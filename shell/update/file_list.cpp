// File-list parsing, the list difference and the listed-path check.
#include "shell/update/file_list.h"

#include <unordered_map>

namespace keel::shell {

namespace {

constexpr size_t MAX_NAME_BYTES = 255;  // NAME_MAX of the file systems we write to

}  // namespace

std::vector<FileListEntry> ParseFileList(std::string_view text) {
    std::vector<FileListEntry> entries;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        size_t bar = line.find('|');
        if (bar != std::string_view::npos) {
            std::string_view rest = line.substr(bar + 1);
            entries.push_back({line.substr(0, bar), rest.substr(0, rest.find('|'))});
        }
        start = end + 1;
    }
    return entries;
}

std::vector<FileListEntry> ChangedEntries(const std::vector<FileListEntry>& newer,
                                          const std::vector<FileListEntry>& older) {
    std::unordered_map<std::string_view, std::string_view> olderTags;
    olderTags.reserve(older.size());
    for (const FileListEntry& e : older) olderTags.emplace(e.path, e.tag);  // first one stays
    std::vector<FileListEntry> changed;
    for (const FileListEntry& e : newer) {
        auto it = olderTags.find(e.path);
        if (it == olderTags.end() || it->second != e.tag) changed.push_back(e);
    }
    return changed;
}

std::vector<std::string> FileListDifference(std::string_view newer, std::string_view older) {
    std::vector<std::string> paths;
    for (const FileListEntry& e : ChangedEntries(ParseFileList(newer), ParseFileList(older)))
        paths.emplace_back(e.path);
    return paths;
}

std::optional<std::string> RefuseListPath(std::string_view path) {
    if (path.empty()) return "the path is empty";
    if (path.front() == '/') return "the path is absolute";
    if (path.size() >= 2 && path[1] == ':') return "the path has a drive prefix";
    if (path.find('\\') != std::string_view::npos) return "the path holds a backslash";
    if (path.find('\0') != std::string_view::npos) return "the path holds a NUL character";
    size_t start = 0;
    for (;;) {
        size_t end = path.find('/', start);
        std::string_view segment = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (segment.empty()) return "the path has an empty segment";
        if (segment == "." || segment == "..") return "the path has a \"" + std::string(segment) + "\" segment";
        if (segment.size() > MAX_NAME_BYTES) return "a name in the path is longer than 255 bytes";
        if (end == std::string_view::npos) return std::nullopt;
        start = end + 1;
    }
}

}  // namespace keel::shell
