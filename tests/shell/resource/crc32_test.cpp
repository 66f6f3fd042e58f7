// Crc32: the standard check value, UTF-8 text, and every length and alignment of the fast path
// against the plain byte-at-a-time definition.
#include "shell/resource/crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using keel::shell::Crc32;

namespace {

// The definition: bit by bit over each byte, least significant bit first.
uint32_t Reference(const uint8_t* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

}  // namespace

TEST(Crc32, StandardValues) {
    EXPECT_EQ(Crc32::GetCrc32("123456789"), 0xCBF43926u);  // the CRC-32 check value
    EXPECT_EQ(Crc32::GetCrc32(""), 0u);
    EXPECT_EQ(Crc32::GetCrc32("abc"), 0x352441C2u);
    EXPECT_NE(Crc32::GetCrc32("Assets/Res/a.txt"),
              Crc32::GetCrc32("Assets/Res/A.txt"));  // no case folding
    EXPECT_EQ(Crc32::GetCrc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
    EXPECT_EQ(Crc32::GetCrc32("Assets/Res/prefabs/ui/Login.prefab"), 4217973375u);  // as the fixtures store it
}

TEST(Crc32, EveryLengthAndAlignmentMatchesTheBytewiseDefinition) {
    std::vector<uint8_t> bytes(48);
    uint32_t x = 12345;
    for (uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 24);
    }
    for (size_t offset = 0; offset < 8; ++offset) {
        for (size_t n = 0; n <= 40; ++n) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << ", length " << n);
            EXPECT_EQ(Crc32::Compute({bytes.data() + offset, n}), Reference(bytes.data() + offset, n));
        }
    }
}
