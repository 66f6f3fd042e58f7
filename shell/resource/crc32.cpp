// Crc32: reflected CRC-32 (polynomial 0xEDB88320), slicing by 8: eight bytes per step through
// eight tables, so a step costs a few loads and xors instead of eight dependent lookups.
#include "shell/resource/crc32.h"

#include <array>

namespace keel::shell {
namespace {

using Tables = std::array<std::array<uint32_t, 256>, 8>;

// TABLES[0] is the byte-at-a-time table; TABLES[k][b] is the CRC of byte b followed by k zero bytes.
constexpr Tables MakeTables() {
    Tables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (size_t k = 1; k < 8; ++k) {
        for (size_t i = 0; i < 256; ++i) t[k][i] = t[0][t[k - 1][i] & 0xFF] ^ (t[k - 1][i] >> 8);
    }
    return t;
}

constexpr Tables TABLES = MakeTables();

// Little-endian load, whatever the host's byte order.
uint32_t Load32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

uint32_t Crc32::Compute(std::span<const uint8_t> bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    const uint8_t* p = bytes.data();
    size_t n = bytes.size();
    for (; n >= 8; p += 8, n -= 8) {
        const uint32_t lo = Load32(p) ^ crc;
        const uint32_t hi = Load32(p + 4);
        crc = TABLES[7][lo & 0xFF] ^ TABLES[6][(lo >> 8) & 0xFF] ^ TABLES[5][(lo >> 16) & 0xFF] ^ TABLES[4][lo >> 24] ^
              TABLES[3][hi & 0xFF] ^ TABLES[2][(hi >> 8) & 0xFF] ^ TABLES[1][(hi >> 16) & 0xFF] ^ TABLES[0][hi >> 24];
    }
    for (; n > 0; ++p, --n) crc = TABLES[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t Crc32::GetCrc32(std::string_view msg) {
    return Compute({reinterpret_cast<const uint8_t*>(msg.data()), msg.size()});
}

}  // namespace keel::shell
