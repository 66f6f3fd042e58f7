#pragma once
// Font: a chain of FreeType faces (the first is the primary, the rest are fallbacks taken per
// code point) that measures text: glyph advances with kerning, line height, line widths and
// line breaking at spaces and between CJK characters.
//
//   auto font = Font::Default();                  // DejaVu Sans, then WenQuanYi Micro Hei
//   float w = font->MeasureLine("确定 OK", 24);    // pixels at 24 px
//   auto lines = font->BreakLines(text, 200, 24); // wrapped to 200 px
//
// Metrics are unhinted: font units scaled linearly by size / units-per-em. Glyph metrics are
// cached per face and size. A Font is shared (std::shared_ptr) and used on the main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keel::uikit {

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

// One glyph's metrics at one size, in pixels, y up from the baseline.
struct GlyphMetrics {
    float advance = 0;
    float bearingX = 0;  // left edge of the ink from the pen position
    float bearingY = 0;  // top edge of the ink above the baseline
    float width = 0;     // ink box
    float height = 0;
    int face = 0;             // index of the face in the chain that drew it
    uint32_t glyphIndex = 0;  // 0: no face has the code point (the primary's missing glyph)
};

// One glyph drawn at one pixel size: 8-bit coverage, rows from the top; left and top place
// its top-left corner from the pen position on the baseline (y up).
struct GlyphBitmap {
    int width = 0, height = 0;
    int left = 0, top = 0;
    std::vector<uint8_t> coverage;
};

// One line of a broken text: its bytes in the source text (without the breaking newline or the
// spaces a wrap swallowed) and its width in pixels.
struct TextLine {
    size_t start = 0;
    size_t length = 0;
    float width = 0;
};

// A face in a font file (a collection such as a .ttc holds several).
struct FontFile {
    std::string path;
    int index = 0;
};

class Font {
public:
    // DejaVu Sans with WenQuanYi Micro Hei as CJK fallback, found through fontconfig (Debian's
    // fonts-dejavu-core and fonts-wqy-microhei). Made once; throws std::runtime_error naming the
    // missing package when a font file cannot be found.
    static std::shared_ptr<Font> Default();
    // A chain from font files, primary first. Throws std::runtime_error when a file does not
    // open as a font.
    static std::shared_ptr<Font> FromFiles(const std::vector<FontFile>& files);
    // The file fontconfig picks for a family and style, or nothing when the picked file is not
    // of that family (fontconfig answers every query with some font).
    static std::optional<FontFile> FindFontFile(const std::string& family,
                                                FontStyle style = FontStyle::Normal);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The same families in another style (this font when it was made from files, or when no
    // file of that style exists).
    std::shared_ptr<Font> Styled(FontStyle style);

    // Vertical metrics of the primary face at size px: ascent above the baseline, descent below
    // it (positive), and the distance between baselines.
    float Ascent(int size) const;
    float Descent(int size) const;
    float LineHeight(int size) const;

    const GlyphMetrics& Glyph(char32_t codePoint, int size);
    float GlyphAdvance(char32_t codePoint, int size) { return Glyph(codePoint, size).advance; }
    // The glyph's pixels at size px, drawn by the face that has it (antialiased, unhinted like the
    // metrics); false when it has no ink or cannot be drawn.
    bool RenderGlyph(char32_t codePoint, int size, GlyphBitmap* out);
    // A number no other Font of this process has, for caches keyed by font.
    uint64_t serial() const;

    // Kerning between two neighbours (0 unless both come from the same face and it kerns them).
    float Kerning(char32_t left, char32_t right, int size);

    // Width of text laid on one line (newlines count as nothing).
    float MeasureLine(std::string_view utf8, int size);
    // Lines of text no wider than width (width <= 0: break only at newlines). A newline always
    // breaks; a wrap happens after spaces or between CJK characters, and a word wider than the
    // line is cut between characters.
    std::vector<TextLine> BreakLines(std::string_view utf8, float width, int size);

    size_t faceCount() const;
    const FontFile& faceFile(size_t face) const;

    // A family a font is looked up by, and the Debian package that installs it.
    struct FamilyName {
        std::string family;
        std::string package;
    };

private:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    static std::shared_ptr<Font> FromFamilies(const std::vector<FamilyName>& families,
                                              FontStyle style);
    std::unique_ptr<Impl> m_impl;
};

// Code points of a UTF-8 text with the byte offset each starts at; a malformed byte is U+FFFD.
struct CodePoint {
    char32_t value;
    size_t offset;
    size_t length;
};
std::vector<CodePoint> DecodeUtf8(std::string_view utf8);

}  // namespace keel::uikit
