// Md5: the RFC 1321 test suite, block-boundary lengths and chunked input.
#include "shell/update/md5.h"

#include <gtest/gtest.h>

#include <string>

using keel::shell::Md5;

namespace {

std::string Hex(std::string_view bytes) {
    return Md5::ToHex(Md5::Of(bytes), Md5::Case::Lower);
}

}  // namespace

TEST(Md5, Rfc1321TestSuite) {
    struct Case {
        const char* in;
        const char* hex;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Hex(c.in), c.hex);
    }
}

TEST(Md5, PaddingAtBlockBoundaries) {
    // Lengths around the 56-byte padding limit and the 64-byte block, checked against the
    // digests of the coreutils md5sum of the same runs of 'a'.
    struct Case {
        std::size_t length;
        const char* hex;
    };
    const Case cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"}, {56, "3b0c8ac703f828b04c6c197006d17218"},
        {63, "b06521f39153d618550606be297466d5"}, {64, "014842d480b571495a4a0363793f7367"},
        {65, "c743a45e0d2e6a95cb859adae0248435"}, {1000000, "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(Hex(std::string(c.length, 'a')), c.hex);
    }
}

TEST(Md5, ChunkedInputGivesTheSameDigest) {
    std::string data;
    for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 7 + 3);
    const Md5::Digest whole = Md5::Of(data);
    for (std::size_t chunk : {1u, 3u, 63u, 64u, 65u, 200u}) {
        SCOPED_TRACE(chunk);
        Md5 md5;
        for (std::size_t at = 0; at < data.size(); at += chunk)
            md5.Update(std::string_view(data).substr(at, chunk));
        EXPECT_EQ(md5.Final(), whole);
    }
}

TEST(Md5, HexInBothCases) {
    const Md5::Digest digest = Md5::Of("abc");
    EXPECT_EQ(Md5::ToHex(digest, Md5::Case::Lower), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5::ToHex(digest, Md5::Case::Upper), "900150983CD24FB0D6963F7D28E17F72");
}
