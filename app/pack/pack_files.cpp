// File helpers of the content build.
#include "app/pack/pack_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "app/pack/pack_error.h"

namespace keel::app::pack {

namespace fs = std::filesystem;

std::string ReadWholeFile(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw PackError(file.string(), "missing file");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw PackError(file.string(), std::string("can't open: ") + std::strerror(errno));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw PackError(file.string(), "can't read");
    return bytes;
}

void WriteWholeFile(const fs::path& file, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec)
        throw PackError(file.parent_path().string(), "can't create the folder: " + ec.message());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw PackError(file.string(), "can't write");
}

std::vector<std::string> ListFiles(const fs::path& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return files;
    fs::recursive_directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path name = it->path().filename();
        if (name.string().starts_with(".")) {
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(ec))
            files.push_back(it->path().lexically_relative(folder).generic_string());
    }
    if (ec) throw PackError(folder.string(), "can't list the folder: " + ec.message());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace keel::app::pack
