// Font: FreeType faces in a fallback chain, fontconfig lookup of the default families, cached
// glyph metrics, line measuring and line breaking.
#include "platform/uikit/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_map>

namespace keel::uikit {

namespace {

// The order is the fallback order: Glyph takes the first face that has the character, and the
// first face alone sets the line metrics. The second string is the package named in the error when
// a family is missing.
const std::vector<Font::FamilyName>& DefaultFamilies() {
    static const std::vector<Font::FamilyName> families = {
        {"DejaVu Sans", "fonts-dejavu-core"},
        {"WenQuanYi Micro Hei", "fonts-wqy-microhei"},
    };
    return families;
}

// Unicode blocks between whose characters a line may break without a space. Hangul is among them,
// so Korean text may wrap inside a word as well as at spaces.
bool IsCjk(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x303F) ||
           (c >= 0x3040 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x2FFFF);
}

// Punctuation that must not start a line, and that must not end one.
bool NoBreakBefore(char32_t c) {
    // Consulted only by the CJK rule in BreakLines; a break after a space is not held back by this
    // list.
    static const std::u32string closing = U"，。、；：！？）」』】》〉〕…—％・ー,.!?;:)]}%";
    return closing.find(c) != std::u32string::npos;
}
bool NoBreakAfter(char32_t c) {
    static const std::u32string opening = U"（「『【《〈〔([{";
    return opening.find(c) != std::u32string::npos;
}

bool IsSpace(char32_t c) {
    // U+3000 is the ideographic space. The no-break space U+00A0 is not listed, so BreakLines does
    // not treat it as a place to wrap.
    return c == U' ' || c == U'\t' || c == 0x3000;
}
bool IsLineEnd(char32_t c) {
    return c == U'\n' || c == U'\r';
}

}  // namespace

// Decoding does not fail: each byte that starts no well-formed sequence becomes one U+FFFD of
// length 1. The offsets point into s, which lets BreakLines describe its lines as byte ranges of
// the original text.
std::vector<CodePoint> DecodeUtf8(std::string_view s) {
    std::vector<CodePoint> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: E2 shifted right by 4 is 14, so three bytes. A stray
        // continuation byte or F8 and above gives 0, which is malformed.
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        // Keeps the payload bits of the lead byte; the loop adds six more per continuation byte.
        // For C3 A9 this starts at 3, and 3 shifted left by 6 with 29 hex added gives E9, the
        // letter é.
        char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        // The length test also keeps the loop from reading past the end when the text stops in
        // mid-sequence.
        bool ok = n != 0 && i + n <= s.size();
        for (size_t k = 1; ok && k < n; ++k) {
            unsigned char cont = static_cast<unsigned char>(s[i + k]);
            ok = (cont >> 6) == 2;
            c = (c << 6) | (cont & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed too.
        static const char32_t MIN_OF_LENGTH[5] = {0, 0, 0x80, 0x800, 0x10000};
        // C0 80, for example, decodes to 0, which is below the two-byte minimum of 80 hex, and is
        // refused.
        if (ok && (c < MIN_OF_LENGTH[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out.push_back({0xFFFD, i, 1});
            // Only one byte is skipped, so that a good character after a broken lead survives: E2
            // 41 gives U+FFFD and then A.
            ++i;
        } else {
            out.push_back({c, i, n});
            i += n;
        }
    }
    return out;
}

struct Font::Impl {
    struct Face {
        FontFile file;
        FT_Face face = nullptr;
        float unitsPerEm = 1;
        bool kerning = false;
    };

    FT_Library library = nullptr;
    std::vector<Face> faces;
    std::vector<Font::FamilyName> families;  // empty for fonts made from files
    FontStyle style = FontStyle::Normal;
    std::unordered_map<uint64_t, GlyphMetrics> glyphs;  // by size and code point
    // Weak, because a strong pointer to itself would keep the font alive for good. Styled locks it
    // to return this same font.
    std::weak_ptr<Font> self;
    uint64_t serial = 0;

    // Faces go first: FT_Done_FreeType also frees the faces still open in the library, so closing
    // them afterwards would touch freed memory.
    ~Impl() {
        for (Face& f : faces) FT_Done_Face(f.face);
        if (library) FT_Done_FreeType(library);
    }

    // Pixels per font design unit. With 2048 units per em and size 16 it is 1/128, so an ascender
    // of 1900 becomes about 14.8 pixels.
    float Scale(size_t face, int size) const { return size / faces[face].unitsPerEm; }
};

Font::Font(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
Font::~Font() = default;

std::shared_ptr<Font> Font::FromFiles(const std::vector<FontFile>& files) {
    if (files.empty()) throw std::runtime_error("a font needs at least one font file");
    auto impl = std::make_unique<Impl>();
    if (FT_Init_FreeType(&impl->library) != 0)
        throw std::runtime_error("FreeType could not be initialised");
    for (const FontFile& file : files) {
        FT_Face face = nullptr;
        // When this throws, impl is destroyed on the way out and closes the faces opened so far.
        if (FT_New_Face(impl->library, file.path.c_str(), file.index, &face) != 0)
            throw std::runtime_error("not a readable font file: " + file.path);
        // A face without scalable outlines can report 0 here, which would make Scale divide by
        // zero.
        float upem = face->units_per_EM > 0 ? face->units_per_EM : 1000.0f;
        impl->faces.push_back({file, face, upem, FT_HAS_KERNING(face) != 0});
    }
    // Serials start at 1 and are not reused, so they tell fonts apart even when a new font lands
    // at a freed one's address.
    static uint64_t lastSerial = 0;
    impl->serial = ++lastSerial;
    std::shared_ptr<Font> font(new Font(std::move(impl)));
    font->m_impl->self = font;
    return font;
}

std::optional<FontFile> Font::FindFontFile(const std::string& family, FontStyle style) {
    // A configuration of its own, destroyed after the lookup: fonts are looked up once per
    // family and style, and fontconfig's process-wide configuration would never be freed.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    bool bold = style == FontStyle::Bold || style == FontStyle::BoldAndItalic;
    bool italic = style == FontStyle::Italic || style == FontStyle::BoldAndItalic;
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions have to be applied to the pattern before FcFontMatch, which expects a
    // completed one.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    std::optional<FontFile> found;
    if (match) {
        // FcFontMatch returns the nearest font it has, even of another family, so a missing family
        // shows only by comparing names. A font may carry several family names, and one match is
        // enough. Weight and slant are not compared.
        bool sameFamily = false;
        FcChar8* name = nullptr;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
            if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0)
                sameFamily = true;
        FcChar8* file = nullptr;
        int index = 0;
        if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            // Selects the face within a collection file; it stays 0 if the pattern has no index.
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            // The file name belongs to match, so it is copied into the result before match is
            // destroyed.
            found = FontFile{reinterpret_cast<const char*>(file), index};
        }
        FcPatternDestroy(match);
    }
    FcConfigDestroy(config);
    return found;
}

std::shared_ptr<Font> Font::FromFamilies(const std::vector<FamilyName>& families, FontStyle style) {
    // Fonts made from families live for the process, one per family list and style.
    static std::map<std::string, std::shared_ptr<Font>> made;
    // The key is the style's number followed by the family names in order, so the same families in
    // another order make another font. Package names are not part of it.
    std::string key = std::to_string(static_cast<int>(style));
    for (const FamilyName& f : families) key += "|" + f.family;
    auto it = made.find(key);
    if (it != made.end()) return it->second;
    std::vector<FontFile> files;
    for (const FamilyName& f : families) {
        std::optional<FontFile> file = FindFontFile(f.family, style);
        // A family without a file for this style contributes its normal one, so its characters
        // stay covered in the styled font.
        if (!file) file = FindFontFile(f.family, FontStyle::Normal);
        if (!file)
            throw std::runtime_error("font \"" + f.family +
                                     "\" not found: install the Debian package " + f.package);
        files.push_back(*file);
    }
    // Nothing is stored in made until all files are found and opened, so a failed call is tried
    // afresh next time.
    std::shared_ptr<Font> font = FromFiles(files);
    // FromFiles leaves the families empty; Styled needs them to find the other styles.
    font->m_impl->families = families;
    font->m_impl->style = style;
    made.emplace(key, font);
    return font;
}

std::shared_ptr<Font> Font::Default() {
    return FromFamilies(DefaultFamilies(), FontStyle::Normal);
}

std::shared_ptr<Font> Font::Styled(FontStyle style) {
    // A font made from files has no families to look up, so it returns itself for every style.
    if (m_impl->families.empty() || style == m_impl->style) return m_impl->self.lock();
    return FromFamilies(m_impl->families, style);
}

size_t Font::faceCount() const {
    return m_impl->faces.size();
}
const FontFile& Font::faceFile(size_t face) const {
    return m_impl->faces.at(face).file;
}

float Font::Ascent(int size) const {
    // Taken from the first face only, as are Descent and LineHeight, so a line keeps its height
    // when some characters come from a fallback face.
    return m_impl->faces[0].face->ascender * m_impl->Scale(0, size);
}
float Font::Descent(int size) const {
    // FreeType gives the descender as a negative number below the baseline; the sign is turned so
    // that callers get a positive depth. -400 units of 2048 at size 16 become 3.125.
    return -m_impl->faces[0].face->descender * m_impl->Scale(0, size);
}
float Font::LineHeight(int size) const {
    return m_impl->faces[0].face->height * m_impl->Scale(0, size);
}

const GlyphMetrics& Font::Glyph(char32_t codePoint, int size) {
    // Size goes in the upper 32 bits and the code point in the lower: A at size 16 is 1000000041
    // hex. Going through uint32_t keeps a negative size from spreading its sign bits.
    uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(size)) << 32) | codePoint;
    auto it = m_impl->glyphs.find(key);
    if (it != m_impl->glyphs.end()) return it->second;
    GlyphMetrics g;
    // Glyph index 0 means that the face lacks the character, so the search goes on to the next. If
    // no face has it, index 0 remains and the font's missing-glyph shape is measured.
    for (size_t i = 0; i < m_impl->faces.size() && g.glyphIndex == 0; ++i) {
        g.glyphIndex = FT_Get_Char_Index(m_impl->faces[i].face, codePoint);
        if (g.glyphIndex != 0) g.face = static_cast<int>(i);
    }
    FT_Face face = m_impl->faces[g.face].face;
    // Loaded in design units and scaled in floating point, so metrics grow evenly with size and do
    // not depend on a pixel size set on the face. If loading fails, the default metrics are cached
    // instead.
    if (FT_Load_Glyph(face, g.glyphIndex,
                      FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
        float scale = m_impl->Scale(g.face, size);
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        g.advance = m.horiAdvance * scale;
        g.bearingX = m.horiBearingX * scale;
        g.bearingY = m.horiBearingY * scale;
        g.width = m.width * scale;
        g.height = m.height * scale;
    }
    // References into an unordered_map stay valid when it grows, so callers such as Kerning can
    // hold two results at once.
    return m_impl->glyphs.emplace(key, g).first->second;
}

bool Font::RenderGlyph(char32_t codePoint, int size, GlyphBitmap* out) {
    const GlyphMetrics& g = Glyph(codePoint, size);
    FT_Face face = m_impl->faces[g.face].face;
    // The pixel size is state kept on the shared face. Glyph and Kerning work in unscaled units,
    // so setting it here does not change what they return.
    if (size < 1 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0 ||
        FT_Load_Glyph(face, g.glyphIndex, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0)
        return false;
    const FT_Bitmap& b = face->glyph->bitmap;
    // A character with nothing to draw, such as a space, also ends here, so false does not
    // necessarily mean an error.
    if (b.width == 0 || b.rows == 0 || b.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
    out->width = static_cast<int>(b.width);
    out->height = static_cast<int>(b.rows);
    out->left = face->glyph->bitmap_left;
    out->top = face->glyph->bitmap_top;
    out->coverage.resize(static_cast<size_t>(out->width) * out->height);
    for (int y = 0; y < out->height; ++y) {
        // Rows in FreeType's buffer are pitch bytes apart, which may be more than the width; the
        // copy packs them without padding.
        const unsigned char* row = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
        std::copy(row, row + out->width, out->coverage.begin() + static_cast<ptrdiff_t>(y) * out->width);
    }
    return true;
}

uint64_t Font::serial() const {
    return m_impl->serial;
}

float Font::Kerning(char32_t left, char32_t right, int size) {
    const GlyphMetrics& l = Glyph(left, size);
    const GlyphMetrics& r = Glyph(right, size);
    const Impl::Face& face = m_impl->faces[l.face];
    // Kerning is defined only between glyphs of one face, so a pair split between a font and its
    // fallback gets none.
    if (l.face != r.face || !face.kerning || l.glyphIndex == 0 || r.glyphIndex == 0) return 0;
    FT_Vector k{0, 0};
    if (FT_Get_Kerning(face.face, l.glyphIndex, r.glyphIndex, FT_KERNING_UNSCALED, &k) != 0)
        return 0;
    return k.x * m_impl->Scale(l.face, size);
}

namespace {

// Width of cps[from, to) on one line: advances plus kerning between neighbours.
float MeasureRange(Font& font, const std::vector<CodePoint>& cps, size_t from, size_t to,
                   int size) {
    float width = 0;
    char32_t previous = 0;
    for (size_t i = from; i < to; ++i) {
        char32_t c = cps[i].value;
        // Line ends add no width and do not become previous, so they take no part in kerning.
        if (IsLineEnd(c)) continue;
        if (previous) width += font.Kerning(previous, c, size);
        width += font.GlyphAdvance(c, size);
        previous = c;
    }
    return width;
}

}  // namespace

float Font::MeasureLine(std::string_view utf8, int size) {
    std::vector<CodePoint> cps = DecodeUtf8(utf8);
    return MeasureRange(*this, cps, 0, cps.size(), size);
}

// Fills lines greedily: it walks the characters with a running width, remembers the latest allowed
// break, and cuts there when the next character does not fit. A width of 0 or less turns wrapping
// off, leaving only the breaks at newlines.
std::vector<TextLine> Font::BreakLines(std::string_view utf8, float width, int size) {
    std::vector<CodePoint> cps = DecodeUtf8(utf8);
    std::vector<TextLine> lines;
    // An index one past the last character maps to the end of the text, so the final line has an
    // end.
    auto byteAt = [&](size_t i) { return i < cps.size() ? cps[i].offset : utf8.size(); };
    auto emit = [&](size_t from, size_t to) {
        size_t end = to;
        while (end > from && cps[end - 1].value == U'\r') --end;
        lines.push_back(
            {byteAt(from), byteAt(end) - byteAt(from), MeasureRange(*this, cps, from, end, size)});
    };
    size_t lineStart = 0;
    // The last place the current line may end: its content ends at breakEnd and the next line
    // starts at breakNext (after the spaces the wrap swallows).
    size_t breakEnd = 0, breakNext = 0;
    bool haveBreak = false;
    float pen = 0;
    for (size_t i = 0; i < cps.size(); ++i) {
        char32_t c = cps[i].value;
        // The newline belongs to neither line. A text that ends in one gets an empty last line
        // from the emit after the loop.
        if (c == U'\n') {
            emit(lineStart, i);
            lineStart = i + 1;
            haveBreak = false;
            pen = 0;
            continue;
        }
        // Zero at the start of a line, so no break or kerning reaches back into the line before.
        char32_t prev = i > lineStart ? cps[i - 1].value : 0;
        if (width > 0 && prev && !IsSpace(c)) {
            if (IsSpace(prev)) {
                // The spaces before c end the line if it wraps here.
                size_t end = i;
                while (end > lineStart && IsSpace(cps[end - 1].value)) --end;
                // A line made only of spaces so far offers no break, as wrapping there would
                // produce an empty line.
                if (end > lineStart) {
                    breakEnd = end;
                    breakNext = i;
                    haveBreak = true;
                }
            } else if ((IsCjk(prev) || IsCjk(c)) && !NoBreakBefore(c) && !NoBreakAfter(prev)) {
                // No space is swallowed here, so the line ends where the next one starts. In 日本。 a
                // break is allowed before 本 but not before the full stop.
                breakEnd = breakNext = i;
                haveBreak = true;
            }
        }
        if (prev && !IsLineEnd(c)) pen += Kerning(prev, c, size);
        float advance = IsLineEnd(c) ? 0 : GlyphAdvance(c, size);
        // Spaces may run past the width, since a wrap swallows them. Requiring i > lineStart puts
        // at least one character on each line, however narrow the width is.
        if (width > 0 && !IsSpace(c) && pen + advance > width && i > lineStart) {
            if (haveBreak) {
                // With every character 10 wide and a width of 50, "aaa bbb" overflows at the
                // second b (50 + 10). The break noted at the first b ends the line after "aaa" and
                // starts the next at that b.
                emit(lineStart, breakEnd);
                lineStart = breakNext;
            } else {
                emit(lineStart, i);  // a word wider than the line: cut before c
                lineStart = i;
            }
            haveBreak = false;
            // The characters between the break and c have moved to the new line, so the pen is
            // measured again from its start. In the example above it becomes 10, the width of the
            // first b.
            pen = MeasureRange(*this, cps, lineStart, i, size);
            // MeasureRange stops before c, so the kerning between c and its neighbour is added
            // again.
            if (i > lineStart) pen += Kerning(cps[i - 1].value, c, size);
        }
        pen += advance;
    }
    // Runs even for an empty text, so the result has at least one line.
    emit(lineStart, cps.size());
    return lines;
}

}  // namespace keel::uikit
