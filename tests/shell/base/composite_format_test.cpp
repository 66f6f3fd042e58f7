// Composite formatting: placeholders, alignment, escapes, number specifiers and malformed formats.
#include "shell/base/composite_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/engine/log.h"

using keel::shell::FormatArg;
using keel::shell::FormatComposite;
using keel::shell::ToText;

TEST(CompositeFormat, Examples) {
    EXPECT_EQ(FormatComposite("{0}/output_{1}.txt", "/data/gamelog/", "20240302010509"),
              "/data/gamelog//output_20240302010509.txt");
    EXPECT_EQ(FormatComposite("{0,-8}|{1:F2}", "fps", 59.9412), "fps     |59.94");
    EXPECT_EQ(FormatComposite("{1}{0}{1}", "a", 7), "7a7");
    EXPECT_EQ(FormatComposite("no items"), "no items");
}

TEST(CompositeFormat, AlignmentAndEscapes) {
    struct Case {
        const char* format;
        const char* expected;
    };
    const Case cases[] = {
        {"[{0,5}]", "[   42]"},
        {"[{0,-5}]", "[42   ]"},
        {"[{0,1}]", "[42]"},          // narrower than the text: no cut
        {"[{0 , -4 :D3}]", "[042 ]"},  // blanks around the alignment
        {"{{0}}", "{0}"},
        {"{{{0}}}", "{42}"},
        {"}}{{", "}{"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatComposite(c.format, 42), c.expected);
    }
}

TEST(CompositeFormat, IntegerSpecifiers) {
    struct Case {
        const char* format;
        FormatArg arg;
        const char* expected;
    };
    const Case cases[] = {
        {"{0:D3}", 7, "007"},
        {"{0:D3}", -7, "-007"},
        {"{0:d}", 1234, "1234"},
        {"{0:X}", 255, "FF"},
        {"{0:x4}", 255, "00ff"},
        {"{0:X}", -1, "FFFFFFFF"},  // two's complement at the argument's own width
        {"{0:X}", int64_t{-1}, "FFFFFFFFFFFFFFFF"},
        {"{0:X}", int16_t{-2}, "FFFE"},
        {"{0:X2}", uint8_t{10}, "0A"},
        {"{0}", std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
        {"{0}", std::numeric_limits<uint64_t>::max(), "18446744073709551615"},
        {"{0:F}", 5, "5.00"},
        {"{0:N0}", 1234567, "1,234,567"},
        {"{0:N1}", -1234, "-1,234.0"},
        {"{0:E2}", 12345, "1.23E+004"},
        {"{0:G3}", 12345, "1.23E+04"},
        {"{0:P0}", 1, "100 %"},
        {"{0:0000}", 42, "0042"},
        {"{0:#,##0}", 1234567, "1,234,567"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatComposite(c.format, c.arg), c.expected);
    }
}

TEST(CompositeFormat, FloatingPointSpecifiers) {
    struct Case {
        const char* format;
        FormatArg arg;
        const char* expected;
    };
    const Case cases[] = {
        {"{0}", 0.1, "0.1"},
        {"{0}", 1.5, "1.5"},
        {"{0}", 100.0, "100"},
        {"{0}", 0.1f, "0.1"},  // shortest form of the float, not of its double widening
        {"{0}", 1e15, "1E+15"},
        {"{0}", 123456789012345.0, "123456789012345"},
        {"{0}", 0.0001, "0.0001"},
        {"{0}", 0.00001, "1E-05"},
        {"{0}", -2.5e-10, "-2.5E-10"},
        {"{0}", 0.0, "0"},
        {"{0}", std::nan(""), "NaN"},
        {"{0}", -HUGE_VAL, "-Infinity"},
        {"{0:F2}", 3.14159, "3.14"},
        {"{0:F0}", 2.5, "3"},       // ties away from zero
        {"{0:F2}", 0.125, "0.13"},  // 0.125 is exact, so this is a true tie
        {"{0:F2}", 1.005, "1.00"},  // 1.005 is just below the tie in binary
        {"{0:F2}", -0.001, "0.00"},
        {"{0:F1}", 9.96, "10.0"},
        {"{0:f3}", 2.0, "2.000"},
        {"{0:N2}", 1234567.891, "1,234,567.89"},
        {"{0:E}", 1234.5678, "1.234568E+003"},
        {"{0:e2}", 0.000123, "1.23e-004"},
        {"{0:G3}", 3.14159, "3.14"},
        {"{0:G2}", 0.000012345, "1.2E-05"},
        {"{0:P1}", 0.1234, "12.3 %"},
        {"{0:R}", 0.3, "0.3"},
        {"{0:0.00}", 3.14159, "3.14"},
        {"{0:0.##}", 2.5, "2.5"},
        {"{0:#.00}", 0.5, ".50"},
        {"{0:0.0 'ms'}", 16.666, "16.7 ms"},
        {"{0:0%}", 0.256, "26%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatComposite(c.format, c.arg), c.expected);
    }
}

TEST(CompositeFormat, TextCharAndBoolIgnoreSpecifiers) {
    EXPECT_EQ(FormatComposite("{0:D5}{1:X}{2:F2}", "ab", 'c', true), "abcTrue");
    EXPECT_EQ(FormatComposite("{0}", std::string("owned")), "owned");
    EXPECT_EQ(ToText(false), "False");
    EXPECT_EQ(ToText(-12), "-12");
    EXPECT_EQ(ToText(0.25f), "0.25");
}

TEST(CompositeFormat, MalformedFormatIsLoggedAndGivesEmptyText) {
    using namespace keel::engine;
    Log::SetMainThread();
    Log::SetStderr(false);
    std::vector<std::string> errors;
    int id = Log::AddMainThreadListener([&](std::string_view m, std::string_view, LogType t) {
        if (t == LogType::Error) errors.emplace_back(m);
    });
    const char* malformed[] = {"{", "}", "a {0", "{1}", "{x}", "{-1}", "{0,}", "{0,x}",
                               "{0:D2", "{0:{}", "{ 0}", "{0:Q}", "{0:F100}", "{0:D}"};
    for (const char* format : malformed) {
        SCOPED_TRACE(format);
        // One argument, a float, so that "{0:D}" (integers only) is malformed too.
        EXPECT_EQ(FormatComposite(format, 1.5), "");
    }
    Log::RemoveListener(id);
    Log::SetStderr(true);
    ASSERT_EQ(errors.size(), std::size(malformed));
    EXPECT_NE(errors[3].find("{1}"), std::string::npos);  // the message quotes the format
}
