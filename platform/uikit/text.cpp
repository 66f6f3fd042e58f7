// Text: lays out a text in its rect with a Font (wrapping, alignment, spacing, truncation),
// reports preferred sizes to layouts and turns glyph boxes into quads.
#include "platform/uikit/text.h"

#include <algorithm>
#include <stdexcept>

#include "platform/engine/log.h"
#include "platform/engine/rect_transform.h"
#include "platform/uikit/glyph_atlas.h"

namespace keel::uikit {

// Keeps two caches filled on demand: the placed lines and glyph boxes, and the preferred sizes.
// Setters only mark the caches stale and flag the graphic for a rebuild; the work happens when a
// getter or OnPopulateMesh asks. Each cache also remembers the rect measure it was built from,
// because the rect can change without any setter here being called.
void Text::Reflect(engine::FieldTable<Text>& t) {
    using namespace engine;
    constexpr uint32_t ALL = Save | Clone | Dump | Script;
    t.Base<MaskableGraphic>();
    t.Property("text", &Text::text, &Text::setText, ALL);
    t.Property("fontSize", &Text::fontSize, &Text::setFontSize, ALL);
    t.EnumProperty("fontStyle", &Text::fontStyle, &Text::setFontStyle,
                   {{"Normal", 0}, {"Bold", 1}, {"Italic", 2}, {"BoldAndItalic", 3}}, ALL);
    t.EnumProperty("alignment", &Text::alignment, &Text::setAlignment, TextAnchorNames(), ALL);
    t.Property("lineSpacing", &Text::lineSpacing, &Text::setLineSpacing, ALL);
    t.EnumProperty("horizontalOverflow", &Text::horizontalOverflow, &Text::setHorizontalOverflow,
                   {{"Wrap", 0}, {"Overflow", 1}}, ALL);
    t.EnumProperty("verticalOverflow", &Text::verticalOverflow, &Text::setVerticalOverflow,
                   {{"Truncate", 0}, {"Overflow", 1}}, ALL);
}

void Text::Changed() {
    m_layoutValid = false;
    m_preferredValid = false;
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::setText(std::string text) {
    if (Change(m_text, std::move(text))) Changed();
}
void Text::setFontSize(int size) {
    // Limited before the comparison, so setting 0 on a text already at size 1 counts as no change.
    size = std::max(size, 1);
    if (Change(m_fontSize, size)) Changed();
}
void Text::setFontStyle(FontStyle style) {
    if (Change(m_fontStyle, style)) Changed();
}
void Text::setAlignment(TextAnchor a) {
    if (!Change(m_alignment, a)) return;
    // Alignment moves lines within the rect but doesn't enter ComputePreferred, so the preferred
    // sizes stay valid and no layout pass is requested.
    m_layoutValid = false;
    SetVerticesDirty();
}
void Text::setLineSpacing(float s) {
    if (Change(m_lineSpacing, s)) Changed();
}
void Text::setHorizontalOverflow(HorizontalWrapMode m) {
    if (Change(m_horizontalOverflow, m)) Changed();
}
void Text::setVerticalOverflow(VerticalWrapMode m) {
    if (!Change(m_verticalOverflow, m)) return;
    m_layoutValid = false;
    SetVerticesDirty();
}
void Text::setFont(std::shared_ptr<Font> font) {
    m_font = std::move(font);
    // Clearing the flag lets font() try again after a failure. A null font selects the default
    // one.
    m_fontFailed = false;
    Changed();
}

std::shared_ptr<Font> Text::font() {
    if (m_fontFailed) return nullptr;
    try {
        std::shared_ptr<Font> base = m_font ? m_font : Font::Default();
        return base->Styled(m_fontStyle);
    } catch (const std::exception& e) {
        // The failure is remembered, so later calls return null at once instead of logging the
        // same error each time; setFont resets it.
        m_fontFailed = true;
        engine::Log::Error(std::string("Text: ") + e.what());
        return nullptr;
    }
}

float Text::BlockHeight(size_t lineCount, float lineHeight) const {
    // lineCount is unsigned, so lineCount - 1 would wrap around at zero. Spacing applies only
    // between lines: three lines of height 20 at spacing 1.5 take 20 + 2 * 30 = 80.
    if (lineCount == 0) return 0;
    return lineHeight + (lineCount - 1) * lineHeight * m_lineSpacing;
}

float Text::WrapWidth() const {
    // A width of 0 stands for no wrapping, as in the unwrapped measurement in ComputePreferred.
    return m_horizontalOverflow == HorizontalWrapMode::Wrap ? rectTransform()->rect().width : 0;
}

void Text::ComputePreferred() {
    float wrap = WrapWidth();
    // The wrap width is part of the cache key because a narrower rect can break the text into more
    // lines and so change the preferred height.
    if (m_preferredValid && wrap == m_preferredWrap) return;
    m_preferredValid = true;
    m_preferredWrap = wrap;
    // Reset before the early return, so an empty text or a failed font reports 0 rather than the
    // sizes of an earlier text.
    m_preferred[0] = m_preferred[1] = 0;
    std::shared_ptr<Font> f = font();
    if (!f || m_text.empty()) return;
    // The preferred width is that of the widest line without wrapping, so it doesn't depend on the
    // rect's current width; the height below does use the wrap width.
    for (const TextLine& l : f->BreakLines(m_text, 0, m_fontSize))
        m_preferred[0] = std::max(m_preferred[0], l.width);
    m_preferred[1] =
        BlockHeight(f->BreakLines(m_text, wrap, m_fontSize).size(), f->LineHeight(m_fontSize));
}

float Text::preferredWidth() {
    ComputePreferred();
    return m_preferred[0];
}

float Text::preferredHeight() {
    ComputePreferred();
    return m_preferred[1];
}

float Text::LayoutPreferred(int axis) {
    return axis == 0 ? preferredWidth() : preferredHeight();
}

void Text::LayOut() {
    engine::Rect rect = rectTransform()->rect();
    if (m_layoutValid && rect == m_layoutRect) return;
    m_layoutValid = true;
    m_layoutRect = rect;
    // The getters return references to these vectors, so a new layout changes what a caller still
    // holding one sees.
    m_lines.clear();
    m_glyphs.clear();
    std::shared_ptr<Font> f = font();
    if (!f || m_text.empty()) return;
    const int size = m_fontSize;
    const float lineHeight = f->LineHeight(size);
    const float ascent = f->Ascent(size);
    const float step = lineHeight * m_lineSpacing;
    std::vector<TextLine> broken = f->BreakLines(m_text, WrapWidth(), size);
    size_t shown = broken.size();
    if (m_verticalOverflow == VerticalWrapMode::Truncate) {
        // Whole lines only: a line shows when its box ends inside the rect.
        const float slack = 1e-3f;
        // With line height 20, spacing 1 and a rect 50 high, the lines end at 20, 40 and 60, so
        // two are shown. The slack keeps float rounding from dropping the last line of a rect that
        // fits exactly.
        shown = 0;
        while (shown < broken.size() && shown * step + lineHeight <= rect.height + slack) ++shown;
    }
    // The top edge is lowered by a share of the free height: a block of 40 in a rect from 0 to 100
    // with factor 0.5 starts at 100 - 60 * 0.5 = 70. An overflowing block makes the free height
    // negative and extends past the rect.
    const float blockTop =
        rect.y + rect.height -
        (rect.height - BlockHeight(shown, lineHeight)) * AnchorFromTop(m_alignment);
    const float alignX = AnchorX(m_alignment);
    for (size_t i = 0; i < shown; ++i) {
        const TextLine& l = broken[i];
        TextLineLayout line;
        line.text = m_text.substr(l.start, l.length);
        line.width = l.width;
        line.top = blockTop - i * step;
        line.height = lineHeight;
        line.baseline = {rect.x + (rect.width - l.width) * alignX, line.top - ascent};
        float pen = line.baseline.x;
        char32_t previous = 0;
        for (const CodePoint& cp : DecodeUtf8(line.text)) {
            // Skipped before the kerning step, so a carriage return neither moves the pen nor
            // becomes the previous character.
            if (cp.value == U'\r') continue;
            if (previous) pen += f->Kerning(previous, cp.value, size);
            const GlyphMetrics& g = f->Glyph(cp.value, size);
            // A glyph without size, such as a space, gets no box but still advances the pen. The
            // box starts at its bottom edge: baseline 100, bearingY 12 and height 15 give 97.
            if (g.width > 0 && g.height > 0)
                m_glyphs.push_back(
                    {cp.value,
                     {pen + g.bearingX, line.baseline.y + g.bearingY - g.height, g.width, g.height},
                     static_cast<int>(i)});
            pen += g.advance;
            previous = cp.value;
        }
        m_lines.push_back(std::move(line));
    }
}

const std::vector<TextLineLayout>& Text::lines() {
    LayOut();
    return m_lines;
}

const std::vector<GlyphLayout>& Text::glyphs() {
    LayOut();
    return m_glyphs;
}

void Text::OnPopulateMesh(VertexMesh& mesh) {
    mesh.Clear();
    const engine::Color c = color();
    GlyphAtlas& atlas = GlyphAtlas::Shared();
    std::shared_ptr<Font> f = font();
    m_hasGlyphs = false;
    for (const GlyphLayout& g : glyphs()) {
        // The pixels' box, placed from the pen on the baseline that the ink box came from.
        const GlyphMetrics& m = f->Glyph(g.codePoint, m_fontSize);
        const GlyphAtlas::Entry& e = atlas.Glyph(*f, g.codePoint, m_fontSize);
        if (!e.ink) continue;
        // This reverses the offsets LayOut added: a box bottom of 97 with height 15 and bearingY
        // 12 leads back to baseline 100.
        const engine::Vec2 pen{g.box.x - m.bearingX, g.box.y + m.height - m.bearingY};
        mesh.AddRect({pen.x + e.quad.x, pen.y + e.quad.y, e.quad.width, e.quad.height}, c, e.uv);
        m_hasGlyphs = true;
    }
    // Read after the loop, so that a layout change caused by the glyph lookups is included.
    m_atlasLayout = atlas.layoutVersion();
}

TextureRef Text::mainTexture() const {
    // The flag comes from the last OnPopulateMesh; a mesh without quads gets an empty texture
    // reference.
    if (!m_hasGlyphs) return {};
    const GlyphAtlas& atlas = GlyphAtlas::Shared();
    return {&atlas.image(), atlas.version()};
}

}  // namespace keel::uikit
