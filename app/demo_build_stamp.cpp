// ForgetStaleDemoContent: the built-in demo's record of the build that filled its data folder.
#include "app/demo_build_stamp.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/engine/log.h"

namespace keel::app {
namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The build's content as its two file lists name it (content tags per file).
std::string BuildStamp(const std::string& packageFolder, const std::string& serverFolder) {
    const std::string lists = ReadWhole(fs::path(packageFolder) / "assets" / "files.txt") + "\n" +
                              ReadWhole(fs::path(serverFolder) / "files.txt");
    return std::to_string(std::hash<std::string>{}(lists));
}

}  // namespace

bool ForgetStaleDemoContent(const std::string& dataFolder, const std::string& packageFolder,
                            const std::string& serverFolder) {
    const fs::path data(dataFolder);
    const std::string stamp = BuildStamp(packageFolder, serverFolder);
    const fs::path record = data / DEMO_BUILD_STAMP;
    std::error_code ec;
    bool forgot = false;
    if (fs::exists(data / "version.txt", ec) && ReadWhole(record) != stamp) {
        fs::remove(data / "version.txt", ec);
        fs::remove_all(data / ".keel-staging", ec);
        engine::Log::Info("keel run: the demo was rebuilt since " + dataFolder +
                          " was filled: its content is copied and updated afresh");
        forgot = true;
    }
    std::ofstream(record, std::ios::binary | std::ios::trunc) << stamp;
    return forgot;
}

}  // namespace keel::app
