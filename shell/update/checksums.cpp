// File and text MD5 checksums of Util.
#include "shell/update/checksums.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "shell/update/md5.h"

namespace keel::shell {

namespace {

[[noreturn]] void Fail(const char* what, const std::string& file, int error) {
    throw std::runtime_error("md5file() fail, error:" + std::string(what) + " '" + file +
                             "': " + std::error_code(error, std::generic_category()).message());
}

}  // namespace

std::string UtilChecksums::md5file(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail("cannot open", file, errno);
    Md5 md5;
    uint8_t chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            Fail("cannot read", file, error);
        }
        md5.Update(std::span<const uint8_t>(chunk, static_cast<std::size_t>(n)));
    }
    ::close(fd);
    return Md5::ToHex(md5.Final(), Md5::Case::Lower);
}

std::string UtilChecksums::GetStrMd5(std::string_view ConvertString) {
    return Md5::ToHex(Md5::Of(ConvertString), Md5::Case::Upper);
}

}  // namespace keel::shell
