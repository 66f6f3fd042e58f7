#pragma once
// UtilChecksums: the two MD5 operations the scripts call on `Util`: the digest of a file in
// lower-case hexadecimal and the digest of a text in upper-case hexadecimal. The shell itself
// does not call them. `Util` takes them over as static members (it derives from this class).
//
//   std::string a = UtilChecksums::md5file("/data/game/files.txt");  // "d41d8cd9..." (lower)
//   std::string b = UtilChecksums::GetStrMd5("");                    // "D41D8CD9..." (upper)
//
// Any thread. md5file raises the script error below by throwing std::runtime_error, whose
// what() is the text the script sees:
//
//   missing file, unreadable, I/O error   "md5file() fail, error:" + the underlying error's text
//
// where the underlying text is "cannot open '<path>': <reason>" or "cannot read '<path>':
// <reason>", reason being the system's error text (for example "No such file or directory").

#include <string>
#include <string_view>

namespace keel::shell {

class UtilChecksums {
public:
    // MD5 of the whole content of the file at `file`, 32 lower-case hex digits.
    static std::string md5file(const std::string& file);
    // MD5 of the UTF-8 bytes of `ConvertString`, 32 upper-case hex digits. Never fails.
    static std::string GetStrMd5(std::string_view ConvertString);
};

}  // namespace keel::shell
