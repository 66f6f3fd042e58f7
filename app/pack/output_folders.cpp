// Output folders of the content build: the ownership check and the swap with its roll-back.
#include "app/pack/output_folders.h"

#include <system_error>

#include "app/pack/pack_error.h"
#include "app/pack/pack_layout.h"

namespace keel::app::pack {

namespace fs = std::filesystem;

namespace {

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

void CheckReplaceable(const fs::path& folder) {
    if (!Exists(folder)) return;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(folder, ec)) ||
        !fs::is_regular_file(folder / MARKER_FILE, ec))
        throw PackError(folder.string(), std::string("exists and was not made by keel pack (no ") +
                                             MARKER_FILE + " in it); move it away or remove it");
}

void SwapIn(const fs::path& work, const fs::path& out, const std::vector<std::string>& names) {
    const fs::path old = work / "old";
    std::error_code ec;
    fs::create_directories(old, ec);
    std::vector<std::string> movedAside, movedIn;
    for (const std::string& name : names) {
        if (ec) break;
        if (!Exists(out / name)) continue;
        fs::rename(out / name, old / name, ec);
        if (!ec) movedAside.push_back(name);
    }
    for (const std::string& name : names) {
        if (ec) break;
        fs::rename(work / name, out / name, ec);
        if (!ec) movedIn.push_back(name);
    }
    if (!ec) return;
    std::error_code ignored;
    for (const std::string& name : movedIn) fs::rename(out / name, work / name, ignored);
    for (const std::string& name : movedAside) fs::rename(old / name, out / name, ignored);
    throw PackError(out.string(), "can't replace the outputs: " + ec.message());
}

}  // namespace keel::app::pack
