// LogTail: a ring of fixed-size lines.
#include "platform/sdk/log_tail.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/sdk/signal_safe_write.h"

namespace keel::sdk {
namespace {

// Keeps the newest lines in a static array that a signal handler can read without allocating. One
// running count drives it all: its remainder by LINES picks the slot to write, and readers derive
// the kept range from it.
char g_lines[LogTail::LINES][LogTail::LINE_BYTES];
std::atomic<unsigned> g_count{0};
std::mutex g_lock;  // between writers only; readers in a signal handler take no lock

}  // namespace

void LogTail::Note(std::string_view line) {
    std::lock_guard lock(g_lock);
    const unsigned count = g_count.load(std::memory_order_relaxed);
    char* slot = g_lines[count % LINES];
    const size_t size = std::min(line.size(), static_cast<size_t>(LINE_BYTES - 1));
    std::memcpy(slot, line.data(), size);
    slot[size] = '\0';
    for (size_t i = 0; i < size; ++i)
        if (slot[i] == '\n') slot[i] = ' ';  // one line each
    // Stored after the bytes are in place, so a reader that sees the new count also sees the
    // finished line.
    g_count.store(count + 1, std::memory_order_release);
}

std::vector<std::string> LogTail::Lines() {
    std::lock_guard lock(g_lock);
    const unsigned count = g_count.load(std::memory_order_relaxed);
    std::vector<std::string> lines;
    // With a count of 70 this runs from 6 to 69: slots 6 to 63, then 0 to 5.
    for (unsigned i = count > LINES ? count - LINES : 0; i < count; ++i)
        lines.emplace_back(g_lines[i % LINES]);
    return lines;
}

void LogTail::WriteTo(int fd) {
    const unsigned count = g_count.load(std::memory_order_acquire);
    for (unsigned i = count > LINES ? count - LINES : 0; i < count; ++i) {
        const char* line = g_lines[i % LINES];
        SafeWrite(fd, line, ::strnlen(line, LINE_BYTES));
        SafeWrite(fd, "\n", 1);
    }
}

void LogTail::Clear() {
    std::lock_guard lock(g_lock);
    g_count.store(0, std::memory_order_release);
}

}  // namespace keel::sdk
