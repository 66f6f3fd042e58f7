// version.txt and files.txt: the version text check and the file list with content tags.
#include "app/pack/resource_files.h"

#include "app/pack/pack_error.h"
#include "app/pack/pack_files.h"
#include "shell/update/update_signature.h"
#include "shell/update/version_text.h"

namespace keel::app::pack {

namespace {

constexpr std::string_view WHITE_SPACE = " \t\r\n\v\f";

}  // namespace

std::string CheckVersionText(std::string_view text, const std::string& file) {
    if (!shell::ParseVersion(text))
        throw PackError(file, "a version needs two integer fields separated by '.', such as 1.0");
    size_t begin = text.find_first_not_of(WHITE_SPACE);
    return std::string(text.substr(begin, text.find_last_not_of(WHITE_SPACE) - begin + 1));
}

std::string FileListText(const std::filesystem::path& root,
                         const std::vector<std::string>& entries) {
    std::string list;
    for (const std::string& entry : entries) {
        if (entry.find_first_of("|\r\n") != std::string::npos)
            throw PackError((root / entry).string(),
                            "a listed path can't hold '|' or a line break");
        list += entry + "|" + shell::Sha256Hex(ReadWholeFile(root / entry)) + "\n";
    }
    return list;
}

}  // namespace keel::app::pack
