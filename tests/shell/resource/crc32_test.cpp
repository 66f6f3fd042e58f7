// Crc32: the standard check value and UTF-8 text.
#include "shell/resource/crc32.h"

#include <gtest/gtest.h>

using keel::shell::Crc32;

TEST(Crc32, StandardValues) {
    EXPECT_EQ(Crc32::GetCrc32("123456789"), 0xCBF43926u);  // the CRC-32 check value
    EXPECT_EQ(Crc32::GetCrc32(""), 0u);
    EXPECT_EQ(Crc32::GetCrc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
    EXPECT_EQ(Crc32::GetCrc32("Assets/Res/prefabs/ui/Login.prefab"), 4217973375u);  // as the fixtures store it
}
