#pragma once
// Crc32: the resource key of a path or bundle name, the standard CRC-32 (IEEE 802.3, as zlib
// computes it) over the text's UTF-8 bytes.
//
//   uint32_t key = Crc32::GetCrc32("Assets/Res/prefabs/ui/Login.prefab");
//
// Any thread; no state.

#include <cstdint>
#include <span>
#include <string_view>

namespace keel::shell {

class Crc32 {
public:
    static uint32_t GetCrc32(std::string_view msg);
    static uint32_t Compute(std::span<const uint8_t> bytes);
};

}  // namespace keel::shell
