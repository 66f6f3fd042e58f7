#pragma once
// Md5: the MD5 message digest (RFC 1321), for content checksums of files and texts. Not for
// security: MD5 collisions are cheap to make.
//
//   Md5 md5;
//   md5.Update(chunk1); md5.Update(chunk2);
//   std::string hex = Md5::ToHex(md5.Final(), Md5::Case::Lower);  // 32 hex digits
//
// One instance per digest; an instance is used by one thread at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace keel::shell {

class Md5 {
public:
    using Digest = std::array<uint8_t, 16>;
    enum class Case { Lower, Upper };

    void Update(std::span<const uint8_t> bytes);
    void Update(std::string_view bytes);
    // The digest of everything given to Update; the instance is spent afterwards.
    Digest Final();

    static Digest Of(std::string_view bytes);
    // 32 hexadecimal digits, no separators.
    static std::string ToHex(const Digest& digest, Case letters);

private:
    void Block(const uint8_t* block);

    std::array<uint32_t, 4> m_State{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    std::array<uint8_t, 64> m_Pending{};
    std::size_t m_PendingSize = 0;
    uint64_t m_Length = 0;  // bytes given so far
};

}  // namespace keel::shell
