// MD5 after RFC 1321: 64-byte blocks, four rounds of sixteen steps, little-endian words.
#include "shell/update/md5.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace keel::shell {

namespace {

// Per-step shift amounts, four per round.
constexpr uint32_t SHIFTS[4][4] = {
    {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// T[i] = floor(abs(sin(i + 1)) * 2^32).
constexpr uint32_t T[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

}  // namespace

void Md5::Block(const uint8_t* block) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = static_cast<uint32_t>(block[4 * i]) | static_cast<uint32_t>(block[4 * i + 1]) << 8 |
               static_cast<uint32_t>(block[4 * i + 2]) << 16 |
               static_cast<uint32_t>(block[4 * i + 3]) << 24;
    }
    uint32_t a = m_State[0], b = m_State[1], c = m_State[2], d = m_State[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        uint32_t f = 0;
        int k = 0;
        switch (round) {
            case 0:
                f = (b & c) | (~b & d);
                k = i;
                break;
            case 1:
                f = (b & d) | (c & ~d);
                k = (1 + 5 * i) % 16;
                break;
            case 2:
                f = b ^ c ^ d;
                k = (5 + 3 * i) % 16;
                break;
            default:
                f = c ^ (b | ~d);
                k = (7 * i) % 16;
                break;
        }
        const uint32_t rotated =
            std::rotl(a + f + x[k] + T[i], static_cast<int>(SHIFTS[round][i % 4]));
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    m_State[0] += a;
    m_State[1] += b;
    m_State[2] += c;
    m_State[3] += d;
}

void Md5::Update(std::span<const uint8_t> bytes) {
    m_Length += bytes.size();
    const uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    if (m_PendingSize > 0) {
        const std::size_t fill = std::min(left, m_Pending.size() - m_PendingSize);
        std::memcpy(m_Pending.data() + m_PendingSize, p, fill);
        m_PendingSize += fill;
        p += fill;
        left -= fill;
        if (m_PendingSize < m_Pending.size()) return;
        Block(m_Pending.data());
        m_PendingSize = 0;
    }
    for (; left >= 64; p += 64, left -= 64) Block(p);
    if (left > 0) std::memcpy(m_Pending.data(), p, left);
    m_PendingSize = left;
}

void Md5::Update(std::string_view bytes) {
    Update(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

Md5::Digest Md5::Final() {
    const uint64_t bits = m_Length * 8;
    // Padding: one 1 bit, zeros up to 56 bytes mod 64, then the bit length little-endian.
    uint8_t tail[72] = {0x80};
    const std::size_t padding = (m_PendingSize < 56 ? 56 : 120) - m_PendingSize;
    for (int i = 0; i < 8; ++i) tail[padding + i] = static_cast<uint8_t>(bits >> (8 * i));
    Update(std::span<const uint8_t>(tail, padding + 8));
    Digest digest{};
    for (int i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(m_State[i / 4] >> (8 * (i % 4)));
    return digest;
}

Md5::Digest Md5::Of(std::string_view bytes) {
    Md5 md5;
    md5.Update(bytes);
    return md5.Final();
}

std::string Md5::ToHex(const Digest& digest, Case letters) {
    const char* digits = letters == Case::Lower ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string hex(32, '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        hex[2 * i] = digits[digest[i] >> 4];
        hex[2 * i + 1] = digits[digest[i] & 0xF];
    }
    return hex;
}

}  // namespace keel::shell
