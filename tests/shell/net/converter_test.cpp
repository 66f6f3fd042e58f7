// Converter: byte reversal of each width, and which calls reverse on this host.
#include "shell/net/converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

using keel::shell::Converter;

namespace {

template <class T>
std::array<uint8_t, sizeof(T)> BytesOf(T value) {
    return std::bit_cast<std::array<uint8_t, sizeof(T)>>(value);
}

}  // namespace

TEST(Converter, SwapByteOrderReversesEveryWidth) {
    EXPECT_EQ(Converter::swapByteOrder(uint16_t{0x1234}), 0x3412);
    EXPECT_EQ(Converter::swapByteOrder(uint32_t{0x11223344}), 0x44332211u);
    EXPECT_EQ(Converter::swapByteOrder(int32_t{1}), 0x01000000);
    EXPECT_EQ(Converter::swapByteOrder(int32_t{-2}), static_cast<int32_t>(0xFEFFFFFFu));
    EXPECT_EQ(Converter::swapByteOrder(int64_t{0x0102030405060708}), 0x0807060504030201);
    auto reversed = BytesOf(1.0);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(BytesOf(Converter::swapByteOrder(1.0)), reversed);
    EXPECT_EQ(Converter::swapByteOrder(Converter::swapByteOrder(-123.456)), -123.456);
}

TEST(Converter, BigAndLittleEndianFollowTheHost) {
    ASSERT_EQ(Converter::IsLittleEndian(), std::endian::native == std::endian::little);
    const bool little = Converter::IsLittleEndian();
    EXPECT_EQ(Converter::GetBigEndian(int32_t{1}), little ? 0x01000000 : 1);
    EXPECT_EQ(Converter::GetBigEndian(uint16_t{0x0102}), little ? 0x0201 : 0x0102);
    EXPECT_EQ(Converter::GetBigEndian(uint32_t{0x01020304}), little ? 0x04030201u : 0x01020304u);
    EXPECT_EQ(Converter::GetBigEndian(int64_t{1}), little ? int64_t{1} << 56 : 1);
    EXPECT_EQ(Converter::GetLittleEndian(int32_t{1}), little ? 1 : 0x01000000);
    EXPECT_EQ(Converter::GetLittleEndian(uint16_t{0x0102}), little ? 0x0102 : 0x0201);
    EXPECT_EQ(Converter::GetLittleEndian(uint32_t{0x01020304}), little ? 0x01020304u : 0x04030201u);
    EXPECT_EQ(Converter::GetLittleEndian(2.5), little ? 2.5 : Converter::swapByteOrder(2.5));

    // The big-endian form of a floating-point value holds its bytes most significant first.
    const std::array<uint8_t, 8> one = {0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(BytesOf(Converter::GetBigEndian(1.0)), one);
    const std::array<uint8_t, 4> oneFloat = {0x3F, 0x80, 0, 0};
    EXPECT_EQ(BytesOf(Converter::GetBigEndian(1.0f)), oneFloat);
}
