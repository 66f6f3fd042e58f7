#pragma once
// Writing to a file descriptor with async-signal-safe calls only (write(2)), for reports made
// inside a fatal-signal handler: texts and decimal numbers, no allocation.
//
//   SafeWriteText(fd, "signal: ");  SafeWriteNumber(fd, 11);  SafeWriteText(fd, "\n");
//
// Any thread, also in a signal handler. A failed write ends that piece silently.

#include <unistd.h>

#include <cstring>

namespace keel::sdk {

inline void SafeWrite(int fd, const char* text, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, text, size);
        if (n <= 0) return;
        text += n;
        size -= static_cast<size_t>(n);
    }
}

inline void SafeWriteText(int fd, const char* text) {
    SafeWrite(fd, text, std::strlen(text));
}

// Writes the decimal digits of value into buf (at least 21 bytes), NUL-ended.
inline void FormatDecimal(long long value, char* buf) {
    char digits[24];
    int n = 0;
    unsigned long long v = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                     : static_cast<unsigned long long>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    int at = 0;
    if (value < 0) buf[at++] = '-';
    while (n > 0) buf[at++] = digits[--n];
    buf[at] = '\0';
}

inline void SafeWriteNumber(int fd, long long value) {
    char buf[24];
    FormatDecimal(value, buf);
    SafeWriteText(fd, buf);
}

}  // namespace keel::sdk
