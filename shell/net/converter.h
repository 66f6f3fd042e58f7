#pragma once
// Converter: byte-order conversion of single values for the shell's own code (the message
// format of ByteBuffer does not go through it).
//
//   int32_t wire = Converter::GetBigEndian(int32_t{1});   // 0x01000000 on a little-endian host
//   double back = Converter::swapByteOrder(Converter::swapByteOrder(2.5));  // 2.5
//
// GetBigEndian / GetLittleEndian reverse the bytes only when the host's order differs from the
// one asked for; swapByteOrder always reverses. For floating-point values the bytes of the
// IEEE 754 representation are reversed, so the result is a bit pattern to store or send, not a
// number to compute with. Pure functions; any thread.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace keel::shell {

class Converter {
public:
    static int32_t GetBigEndian(int32_t value) { return IsLittleEndian() ? Swap(value) : value; }
    static uint16_t GetBigEndian(uint16_t value) { return IsLittleEndian() ? Swap(value) : value; }
    static uint32_t GetBigEndian(uint32_t value) { return IsLittleEndian() ? Swap(value) : value; }
    static int64_t GetBigEndian(int64_t value) { return IsLittleEndian() ? Swap(value) : value; }
    static double GetBigEndian(double value) { return IsLittleEndian() ? Swap(value) : value; }
    // Like the double form: the four bytes of the representation reversed on a little-endian
    // host.
    static float GetBigEndian(float value) { return IsLittleEndian() ? Swap(value) : value; }

    static int32_t GetLittleEndian(int32_t value) { return IsLittleEndian() ? value : Swap(value); }
    static uint32_t GetLittleEndian(uint32_t value) {
        return IsLittleEndian() ? value : Swap(value);
    }
    static uint16_t GetLittleEndian(uint16_t value) {
        return IsLittleEndian() ? value : Swap(value);
    }
    static double GetLittleEndian(double value) { return IsLittleEndian() ? value : Swap(value); }

    static int32_t swapByteOrder(int32_t value) { return Swap(value); }
    static int64_t swapByteOrder(int64_t value) { return Swap(value); }
    static uint16_t swapByteOrder(uint16_t value) { return Swap(value); }
    static uint32_t swapByteOrder(uint32_t value) { return Swap(value); }
    static double swapByteOrder(double value) { return Swap(value); }

    // The host's report of its byte order.
    static bool IsLittleEndian() { return std::endian::native == std::endian::little; }

private:
    template <class T>
    static T Swap(T value) {
        auto bytes = std::bit_cast<std::array<uint8_t, sizeof(T)>>(value);
        std::reverse(bytes.begin(), bytes.end());
        return std::bit_cast<T>(bytes);
    }
};

}  // namespace keel::shell
