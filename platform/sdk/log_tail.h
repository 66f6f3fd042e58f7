#pragma once
// LogTail: the last log lines of the process, kept in fixed memory for crash reports. Writing
// them out works inside a signal handler (no allocation, no lock); a line noted at that very
// moment may come out torn, which a report of a dying process accepts.
//
//   LogTail::Note("[error] socket closed");       // any thread
//   std::vector<std::string> last = LogTail::Lines();
//   LogTail::WriteTo(fd);                          // async-signal-safe
//
// Lines longer than LINE_BYTES - 1 are cut.

#include <string>
#include <string_view>
#include <vector>

namespace keel::sdk {

class LogTail {
public:
    static constexpr int LINES = 64;
    static constexpr int LINE_BYTES = 256;

    static void Note(std::string_view line);
    static std::vector<std::string> Lines();
    // One line per kept line, oldest first, each ended by '\n'.
    static void WriteTo(int fd);
    static void Clear();
};

}  // namespace keel::sdk
