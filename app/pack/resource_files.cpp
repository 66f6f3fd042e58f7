// version.txt and files.txt: the version text check and the file list with content tags.
#include "app/pack/resource_files.h"

#include <charconv>
#include <cstdint>

#include "app/pack/pack_error.h"
#include "app/pack/pack_files.h"
#include "shell/update/md5.h"

namespace keel::app::pack {

namespace {

constexpr std::string_view WHITE_SPACE = " \t\r\n\v\f";

std::string_view Trim(std::string_view s) {
    size_t begin = s.find_first_not_of(WHITE_SPACE);
    if (begin == std::string_view::npos) return {};
    return s.substr(begin, s.find_last_not_of(WHITE_SPACE) - begin + 1);
}

bool IsInt32(std::string_view field) {
    field = Trim(field);
    bool plus = field.starts_with('+');
    if (plus) field.remove_prefix(1);
    if (field.empty() || (plus && field[0] == '-')) return false;
    int32_t value = 0;
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    return ec == std::errc() && end == field.data() + field.size();
}

}  // namespace

std::string CheckVersionText(std::string_view text, const std::string& file) {
    std::string_view version = Trim(text);
    size_t dot = version.find('.');
    bool ok = dot != std::string_view::npos && IsInt32(version.substr(0, dot));
    if (ok) {
        std::string_view rest = version.substr(dot + 1);
        ok = IsInt32(rest.substr(0, rest.find('.')));
    }
    if (!ok)
        throw PackError(file, "a version needs two integer fields separated by '.', such as 1.0");
    return std::string(version);
}

std::string FileListText(const std::filesystem::path& root,
                         const std::vector<std::string>& entries) {
    std::string list;
    for (const std::string& entry : entries) {
        if (entry.find_first_of("|\r\n") != std::string::npos)
            throw PackError((root / entry).string(),
                            "a listed path can't hold '|' or a line break");
        shell::Md5 md5;
        ReadFileInPieces(root / entry, [&](std::string_view piece) { md5.Update(piece); });
        std::string tag = shell::Md5::ToHex(md5.Final(), shell::Md5::Case::Lower);
        list += entry + "|" + tag + "\n";
    }
    return list;
}

}  // namespace keel::app::pack
