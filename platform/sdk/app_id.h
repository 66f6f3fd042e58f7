#pragma once
// IsHexAppId: whether an SDK application identifier has its documented form, a fixed number of
// hexadecimal characters of one letter case (analytics: 32 upper-case, crash reporting: 10
// lower-case).
//
//   if (!IsHexAppId(id, 32, HexCase::Upper)) Log::Warning("...");
//
// Any thread.

#include <string_view>

namespace keel::sdk {

enum class HexCase { Upper, Lower };

inline bool IsHexAppId(std::string_view id, size_t length, HexCase letters) {
    if (id.size() != length) return false;
    const char first = letters == HexCase::Upper ? 'A' : 'a';
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= first && c <= first + 5))) return false;
    return true;
}

}  // namespace keel::sdk
