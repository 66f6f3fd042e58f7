// UpdateStaging: staged files, the record of staged tags, the commit journal and its recovery.
#include "shell/update/update_staging.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/engine/file_write.h"
#include "shell/update/file_list.h"

namespace keel::shell {

namespace fs = std::filesystem;

namespace {

constexpr const char* CONTENT_DIR = "content";
constexpr const char* JOURNAL_FILE = "commit";
constexpr const char* STAGED_RECORD = "staged.txt";
constexpr const char* LIST_FILE = "files.txt";
constexpr const char* VERSION_FILE = "version.txt";

std::string SystemError(const std::string& what, const fs::path& path, int error) {
    return what + " " + path.string() + ": " + std::strerror(error);
}

// Flushes a folder's entries (renames into it) to the disk.
void SyncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Moves a staged file over its target, creating the target's folders. A staged file that is
// gone was moved by an earlier try.
bool MoveIntoPlace(const fs::path& staged, const fs::path& target, std::string* error) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(staged, ec))) return true;
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
        *error = "cannot create the folder " + target.parent_path().string() + ": " + ec.message();
        return false;
    }
    if (std::rename(staged.c_str(), target.c_str()) != 0) {
        *error = SystemError("cannot move the update into", target, errno);
        return false;
    }
    return true;
}

}  // namespace

UpdateStaging::UpdateStaging(fs::path writableFolder)
    : m_root(std::move(writableFolder)), m_staging(m_root / FOLDER) {}

fs::path UpdateStaging::ContentPath(const std::string& listPath) const {
    return m_staging / CONTENT_DIR / listPath;
}

fs::path UpdateStaging::ControlPath(const std::string& name) const { return m_staging / name; }

bool UpdateStaging::Recover(std::string* error) {
    std::ifstream in(m_staging / JOURNAL_FILE, std::ios::binary);
    if (!in) return true;
    std::vector<std::string> paths;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && !RefuseListPath(line)) paths.push_back(line);
    return FinishMoves(paths, error);
}

std::set<std::string> UpdateStaging::KeptFiles(const std::map<std::string, std::string>& wanted) {
    std::error_code ec;
    fs::create_directories(m_staging, ec);
    std::map<std::string, std::string> recorded;  // the last record of a path wins
    std::ifstream in(m_staging / STAGED_RECORD, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        for (const FileListEntry& e : ParseFileList(line)) recorded[std::string(e.path)] = std::string(e.tag);
    }
    std::set<std::string> kept;
    for (const auto& [path, tag] : recorded) {
        auto it = wanted.find(path);
        if (it != wanted.end() && it->second == tag && fs::is_regular_file(ContentPath(path), ec))
            kept.insert(path);
    }
    return kept;
}

void UpdateStaging::RecordStaged(const std::string& listPath, const std::string& tag) {
    // Written after the staged file itself is durable; a record lost in a crash only means a fetch
    // more on the next start.
    std::ofstream out(m_staging / STAGED_RECORD, std::ios::binary | std::ios::app);
    out << listPath << '|' << tag << '\n';
}

bool UpdateStaging::Commit(const std::vector<std::string>& contentPaths, std::string* error) {
    std::string journal;
    for (const std::string& path : contentPaths) journal += path + "\n";
    std::error_code ec;
    fs::create_directories(m_staging, ec);
    Status written = engine::WriteFileAtomically(m_staging / JOURNAL_FILE, journal);
    if (!written.ok()) {
        *error = written.message();
        return false;
    }
    return FinishMoves(contentPaths, error);
}

bool UpdateStaging::FinishMoves(const std::vector<std::string>& contentPaths, std::string* error) {
    std::set<fs::path> folders;
    for (const std::string& path : contentPaths) {
        fs::path target = m_root / path;
        if (!MoveIntoPlace(ContentPath(path), target, error)) return false;
        folders.insert(target.parent_path());
    }
    for (const fs::path& folder : folders) SyncFolder(folder);
    // The list before the version: a version file never names content that is not in place.
    for (const char* name : {LIST_FILE, VERSION_FILE}) {
        if (!MoveIntoPlace(ControlPath(name), m_root / name, error)) return false;
        SyncFolder(m_root);
    }
    std::error_code ec;
    fs::remove(m_staging / JOURNAL_FILE, ec);
    SyncFolder(m_staging);
    fs::remove_all(m_staging, ec);
    return true;
}

}  // namespace keel::shell
