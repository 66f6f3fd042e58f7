// UTF-8 well-formedness: which sequences pass and how each ill-formed subpart is replaced.
#include "shell/net/utf8.h"

#include <gtest/gtest.h>

using keel::shell::IsWellFormedUtf8;
using keel::shell::ToWellFormedUtf8;

TEST(Utf8, ReplacesEachMaximalIllFormedSubpart) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const std::string R = "\uFFFD";
    const Case cases[] = {
        {"empty", "", ""},
        {"ascii with NUL", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"two to four bytes", "\u00E9\u4E2D\U0001F600\U0010FFFF",
         "\u00E9\u4E2D\U0001F600\U0010FFFF"},
        {"lone continuation", "a\x80z", "a" + R + "z"},
        {"invalid leads C0 C1 F5 FF", "\xC0\xC1\xF5\xFF", R + R + R + R},
        {"overlong two-byte slash", "\xC0\xAF", R + R},
        {"overlong three-byte", "\xE0\x80\xAF", R + R + R},
        {"encoded surrogate U+D800", "\xED\xA0\x80", R + R + R},
        {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"truncated three-byte at end", "x\xE4\xBD", "x" + R},
        {"truncated four-byte before ascii", "\xF0\x9F\x98z", R + "z"},
        {"lead followed by lead", "\xC3\xC3\xA9", R + "\u00E9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToWellFormedUtf8(c.in), c.out);
        EXPECT_EQ(IsWellFormedUtf8(c.in), c.in == c.out);
        EXPECT_TRUE(IsWellFormedUtf8(ToWellFormedUtf8(c.in)));
    }
}
