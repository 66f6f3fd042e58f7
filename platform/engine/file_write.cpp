// Atomic file writes through a synced temporary file and a rename, on the worker pool.
#include "platform/engine/file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "platform/engine/worker_pool.h"

namespace keel::engine {
namespace {

Status SystemError(const std::string& what, const std::filesystem::path& path, int error) {
    return {StatusCode::Io, what + " " + path.string() + ": " + std::system_category().message(error)};
}

// Opens a new temporary file beside the target; -1 with errno set on failure.
int OpenTemporary(const std::filesystem::path& target, std::filesystem::path* temp) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        *temp = target;
        temp->replace_filename("." + target.filename().string() + ".tmp-" +
                               std::to_string(::getpid()) + "-" + std::to_string(counter++));
        int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Some file systems cannot sync a folder; that is no failure of the write.
bool SyncFolder(const std::filesystem::path& folder, int* error) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    *error = errno;
    ::close(fd);
    return ok;
}

}  // namespace

Status WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    if (target.filename().empty())
        return {StatusCode::InvalidArgument, "Unable to write " + target.string() + ": no file name"};
    std::filesystem::path temp;
    int fd = OpenTemporary(target, &temp);
    if (fd < 0) return SystemError("Unable to write", target, errno);
    bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written || ::rename(temp.c_str(), target.c_str()) != 0) {
        if (written) error = errno;
        ::unlink(temp.c_str());
        return SystemError("Unable to write", target, error);
    }
    std::filesystem::path folder = target.parent_path();
    if (!SyncFolder(folder.empty() ? "." : folder, &error))
        return SystemError("Unable to sync the folder of", target, error);
    return Status::Ok();
}

std::shared_ptr<AsyncResult<Unit>> WriteFileAsync(std::filesystem::path target, std::string bytes) {
    auto [op, done] = MakeAsync<Unit>();
    SubmitOrRun([done = done, target = std::move(target), bytes = std::move(bytes)] {
        if (done.cancelled()) return;
        Status s = WriteFileAtomically(target, bytes);
        if (s.ok())
            done.Succeed(Unit{});
        else
            done.Fail(s.message(), s.code());
    }, WorkerPool::MUST_FINISH);
    return op;
}

}  // namespace keel::engine
