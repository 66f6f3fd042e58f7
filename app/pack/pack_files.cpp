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
    // Sized once from the file's length: a large asset is not copied while the text grows.
    std::string bytes;
    bytes.reserve(static_cast<size_t>(fs::file_size(file, ec)));
    ReadFileInPieces(file, [&bytes](std::string_view piece) { bytes.append(piece); });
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

void ReadFileInPieces(const fs::path& file, const std::function<void(std::string_view)>& each) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw PackError(file.string(), std::string("can't open: ") + std::strerror(errno));
    std::string piece(1 << 20, '\0');
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        if (in.gcount() > 0) each(std::string_view(piece.data(), static_cast<size_t>(in.gcount())));
    }
    if (in.bad()) throw PackError(file.string(), "can't read");
}

void CopyWholeFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    if (ec) throw PackError(to.parent_path().string(), "can't create the folder: " + ec.message());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) throw PackError(to.string(), "can't copy " + from.string() + ": " + ec.message());
}

bool IsInside(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    fs::path a = fs::weakly_canonical(fs::absolute(inner, ec), ec);
    fs::path b = fs::weakly_canonical(fs::absolute(outer, ec), ec);
    // weakly_canonical keeps a trailing separator as an empty last name; drop it.
    if (!b.empty() && b.filename().empty()) b = b.parent_path();
    auto [mismatch, rest] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return mismatch == b.end();
}

namespace {

// Checks a symbolic link met while listing (see ListFiles).
void CheckLink(const fs::path& link, const fs::path& within) {
    std::error_code ec;
    fs::path target = fs::canonical(link, ec);
    if (ec) throw PackError(link.string(), "a symbolic link that leads nowhere");
    if (fs::is_directory(target, ec))
        throw PackError(link.string(),
                        "a symbolic link to a folder, which the content build does not follow; "
                        "put the folder itself there");
    if (!within.empty() && !IsInside(target, within))
        throw PackError(link.string(),
                        "a symbolic link leading outside " + within.string() + " (to " +
                            target.string() + ")");
}

}  // namespace

std::vector<std::string> ListFiles(const fs::path& folder, const fs::path& within) {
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
        if (it->is_symlink(ec)) CheckLink(it->path(), within);
        if (it->is_regular_file(ec))
            files.push_back(it->path().lexically_relative(folder).generic_string());
    }
    if (ec) throw PackError(folder.string(), "can't list the folder: " + ec.message());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace keel::app::pack
