// Font metrics against the values stored in the Debian font files (DejaVu Sans 2.37 and
// WenQuanYi Micro Hei: 2048 units per em, so at 32 px one unit is 1/64 px), the fallback chain,
// and line breaking.
#include "platform/uikit/font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keel::uikit {
namespace {

// Checks the font class on the installed system fonts: finding the files, measuring text, falling
// back from the first face to the second, decoding UTF-8 and breaking lines. Expected sizes are
// written in font units and multiplied by UNIT, so they can be compared with the numbers in the
// font files. The tests depend on those exact files, and another release of a font may change the
// values.
constexpr int SIZE = 32;
// Exactly 0.015625, a power of two, so scaling a whole number of units adds no rounding error.
constexpr float UNIT = SIZE / 2048.0f;

// Lines are byte ranges into the text, not copies. This cuts them out, so text must be the same
// string that was broken.
std::vector<std::string> LineTexts(std::string_view text, const std::vector<TextLine>& lines) {
    std::vector<std::string> out;
    for (const TextLine& l : lines) out.emplace_back(text.substr(l.start, l.length));
    return out;
}

TEST(FontTest, DefaultFindsTheDebianFacesThroughFontconfig) {
    auto font = Font::Default();
    ASSERT_EQ(font->faceCount(), 2u);
    EXPECT_EQ(font->faceFile(0).path, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    EXPECT_EQ(font->faceFile(1).path, "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    EXPECT_EQ(font->faceFile(1).index, 0);  // the proportional face, not the mono one
    // Compares the handles themselves: a second call must return the same font, not an equal one.
    // Going from bold back to Normal below must lead to that same object too.
    EXPECT_EQ(Font::Default(), font);       // made once
    auto bold = font->Styled(FontStyle::Bold);
    EXPECT_EQ(bold->faceFile(0).path, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    EXPECT_EQ(bold->Styled(FontStyle::Normal), font);
    // Fontconfig by itself answers an unknown name with its closest match, so the lookup has to
    // reject a substitute to come back empty.
    EXPECT_FALSE(Font::FindFontFile("No Such Family Anywhere"));
}

TEST(FontTest, MeasuresWithTheFontsOwnMetrics) {
    auto font = Font::Default();
    struct Case {
        const char* text;
        float units;  // advances plus kerning, in font units
    };
    // For example, AV is 1401 + 1401 - 131 = 2671 units, or 41.734375 pixels at this size.
    const Case cases[] = {
        {"", 0},
        {"H", 1540},
        {"Hi", 1540 + 569},
        {"AV", 1401 + 1401 - 131},    // kerned pair
        {"To", 1251 + 1253 - 348},    // kerned pair
        {"确定", 2048 + 2048},        // both from the CJK fallback
        {"H确i", 1540 + 2048 + 569},  // no kerning across faces
        {"A V", 1401 + 651 + 1401},
        {"AV\n", 1401 + 1401 - 131},  // a newline measures nothing
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(font->MeasureLine(c.text, SIZE), c.units * UNIT) << c.text;

    EXPECT_FLOAT_EQ(font->Kerning(U'A', U'V', SIZE), -131 * UNIT);
    EXPECT_FLOAT_EQ(font->Ascent(SIZE), 1901 * UNIT);
    EXPECT_FLOAT_EQ(font->Descent(SIZE), 483 * UNIT);
    // 2384 is 1901 + 483: the line height is ascent plus descent with no extra gap.
    EXPECT_FLOAT_EQ(font->LineHeight(SIZE), 2384 * UNIT);

    const GlyphMetrics& ding = font->Glyph(U'定', SIZE);
    EXPECT_EQ(ding.face, 1);
    EXPECT_FLOAT_EQ(ding.bearingX, 112 * UNIT);
    // The top of the glyph is 1672 units above the baseline and it is 1848 high, so it reaches 176
    // units below.
    EXPECT_FLOAT_EQ(ding.bearingY, 1672 * UNIT);
    EXPECT_FLOAT_EQ(ding.width, 1840 * UNIT);
    EXPECT_FLOAT_EQ(ding.height, 1848 * UNIT);
    EXPECT_EQ(font->Glyph(U'A', SIZE).face, 0);
    // Sizes are cached apart: the same glyph at twice the size is twice as wide.
    EXPECT_FLOAT_EQ(font->GlyphAdvance(U'A', SIZE * 2), 2 * font->GlyphAdvance(U'A', SIZE));

    auto bold = font->Styled(FontStyle::Bold);
    EXPECT_FLOAT_EQ(bold->MeasureLine("AV", SIZE), (1585 + 1585 - 139) * UNIT);
}

TEST(FontTest, CodePointsNoFaceHasDrawTheMissingGlyph) {
    auto font = Font::Default();
    const GlyphMetrics& g = font->Glyph(0x10FFFD, SIZE);  // private use: in neither face
    // Index 0 is the font's missing glyph. It comes from face 0, so the search falls back to the
    // first face after failing in both.
    EXPECT_EQ(g.glyphIndex, 0u);
    EXPECT_EQ(g.face, 0);
    EXPECT_FLOAT_EQ(g.advance, 1229 * UNIT);  // DejaVu's .notdef
}

TEST(FontTest, AFileThatIsNoFontIsAClearError) {
    try {
        Font::FromFiles({{"/nonexistent/font.ttf"}});
        // Reached when nothing is thrown. An exception of another type is not caught below and
        // fails the test as well.
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "not a readable font file: /nonexistent/font.ttf");
    }
}

TEST(FontTest, DecodesUtf8AndReplacesMalformedBytes) {
    // The three bytes after a form one character. FF, C0 and 80 are each replaced on their own,
    // which gives six code points from eight bytes.
    auto cps = DecodeUtf8("a\xE7\xA1\xAE\xFF\xC0\x80z");
    std::vector<char32_t> values;
    for (const CodePoint& c : cps) values.push_back(c.value);
    EXPECT_EQ(values, (std::vector<char32_t>{U'a', U'确', 0xFFFD, 0xFFFD, 0xFFFD, U'z'}));
    EXPECT_EQ(cps[1].offset, 1u);
    EXPECT_EQ(cps[1].length, 3u);
    // Offsets count bytes of the input, not code points: 1 + 3 + 3 puts z at 7, though it is the
    // sixth entry.
    EXPECT_EQ(cps[5].offset, 7u);
}

TEST(FontTest, BreaksLinesAtSpacesBetweenCjkAndInsideLongWords) {
    auto font = Font::Default();
    const float cjk = 2048 * UNIT;  // one CJK character
    struct Case {
        const char* name;
        std::string text;
        float width;
        std::vector<std::string> lines;
    };
    const float hiHi = font->MeasureLine("Hi Hi", SIZE);
    // A CJK character is 32 pixels wide, so cjk * 2 + 1 = 65 has room for two. In the punctuation
    // case the comma would be third and may not start a line, so the character before it moves
    // down with it. A width of 0 means no limit, and a width of 1 still puts one glyph on each
    // line, so breaking always moves forward.
    const std::vector<Case> cases = {
        {"no width: newlines only", "Hi Hi\nHi", 0, {"Hi Hi", "Hi"}},
        {"fits", "Hi Hi", hiHi, {"Hi Hi"}},
        {"wraps at the space, which is swallowed", "Hi Hi", hiHi - 1, {"Hi", "Hi"}},
        {"several spaces swallowed", "Hi   Hi", font->MeasureLine("Hi", SIZE) + 1, {"Hi", "Hi"}},
        {"between CJK characters", "开始游戏吧", cjk * 2 + 1, {"开始", "游戏", "吧"}},
        {"not before closing punctuation", "开始，游戏", cjk * 2 + 1, {"开", "始，", "游戏"}},
        {"Latin then CJK", "OK确定", cjk * 2 + 1, {"OK", "确定"}},
        {"a long word is cut", "HHHH", font->MeasureLine("HH", SIZE) + 1, {"HH", "HH"}},
        {"empty text", "", 100, {""}},
        {"empty lines kept", "a\n\nb", 100, {"a", "", "b"}},
        {"carriage returns dropped", "a\r\nb", 100, {"a", "b"}},
        {"narrower than one glyph", "HH", 1, {"H", "H"}},
    };
    for (const Case& c : cases) {
        auto lines = font->BreakLines(c.text, c.width, SIZE);
        EXPECT_EQ(LineTexts(c.text, lines), c.lines) << c.name;
        // The stored width must match the line's own text, so swallowed spaces and line ends may
        // not be counted in it.
        for (const TextLine& l : lines)
            EXPECT_FLOAT_EQ(l.width, font->MeasureLine(
                                         std::string_view(c.text).substr(l.start, l.length), SIZE))
                << c.name;
    }
}

}  // namespace
}  // namespace keel::uikit
