#pragma once
// Text: a graphic that lays out a UTF-8 text in its rect with a Font: wrapping, alignment, line
// spacing, truncation; it reports its preferred size to layouts and draws one quad per glyph.
//
//   auto* label = go->AddComponent<Text>();
//   label->setText("开始游戏");  label->setFontSize(28);
//   label->setAlignment(TextAnchor::MiddleCenter);
//   float w = label->preferredWidth();          // one line, unwrapped
//   for (const TextLineLayout& l : label->lines()) ...   // what fits the rect
//
// The font is shared (Font::Default() unless set). Positions are in the rect's local space
// (relative to the pivot, y up). Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/uikit/font.h"
#include "platform/uikit/graphic.h"
#include "platform/uikit/layout.h"
#include "platform/uikit/text_anchor.h"

namespace keel::uikit {

enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

// One laid-out line: its bytes of the text, the left end of its baseline and its width.
struct TextLineLayout {
    std::string text;
    engine::Vec2 baseline;  // pen start of the line
    float width = 0;
    float top = 0;     // top of the line box (baseline + ascent)
    float height = 0;  // line box height (ascent + descent)
};

// One glyph's ink box, for quads and dumps.
struct GlyphLayout {
    char32_t codePoint = 0;
    engine::Rect box;
    int line = 0;
};

class Text : public MaskableGraphic, public LayoutSource {
public:
    // Fields: "text", "fontSize", "fontStyle", "alignment", "lineSpacing",
    // "horizontalOverflow", "verticalOverflow" (with the Graphic's).
    static void Reflect(engine::FieldTable<Text>& t);

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    int fontSize() const { return m_fontSize; }
    void setFontSize(int size);  // at least 1
    FontStyle fontStyle() const { return m_fontStyle; }
    void setFontStyle(FontStyle style);
    TextAnchor alignment() const { return m_alignment; }
    void setAlignment(TextAnchor a);
    float lineSpacing() const { return m_lineSpacing; }
    void setLineSpacing(float s);
    HorizontalWrapMode horizontalOverflow() const { return m_horizontalOverflow; }
    void setHorizontalOverflow(HorizontalWrapMode m);
    VerticalWrapMode verticalOverflow() const { return m_verticalOverflow; }
    void setVerticalOverflow(VerticalWrapMode m);
    // The font in use: the one set, else Font::Default(); nullptr (after logging once) when no
    // font can be loaded, and the text then lays out nothing.
    std::shared_ptr<Font> font();
    void setFont(std::shared_ptr<Font> font);

    // Width of the widest line with breaks at newlines only.
    float preferredWidth();
    // Height of the lines wrapped at the current rect width (unwrapped with Overflow).
    float preferredHeight();

    // The lines and glyphs that show in the current rect, laid out on demand.
    const std::vector<TextLineLayout>& lines();
    const std::vector<GlyphLayout>& glyphs();

    float LayoutPreferred(int axis) override;

    // One quad per glyph over its pixels in the shared glyph atlas (glyph_atlas.h).
    void OnPopulateMesh(VertexMesh& mesh) override;
    // The glyph atlas, while the mesh has glyphs.
    TextureRef mainTexture() const override;
    // The atlas layout the mesh's uvs were made for: another one means the mesh is stale.
    uint64_t atlasLayout() const { return m_atlasLayout; }

private:
    void Changed();  // a value that changes the preferred size changed
    void LayOut();
    void ComputePreferred();
    float WrapWidth() const;  // 0: no wrapping
    float BlockHeight(size_t lineCount, float lineHeight) const;

    std::string m_text;
    int m_fontSize = 14;
    FontStyle m_fontStyle = FontStyle::Normal;
    TextAnchor m_alignment = TextAnchor::UpperLeft;
    float m_lineSpacing = 1;
    HorizontalWrapMode m_horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode m_verticalOverflow = VerticalWrapMode::Truncate;
    std::shared_ptr<Font> m_font;
    bool m_fontFailed = false;

    // Laid out for m_layoutRect; redone when the rect or a value changes.
    bool m_layoutValid = false;
    engine::Rect m_layoutRect;
    std::vector<TextLineLayout> m_lines;
    std::vector<GlyphLayout> m_glyphs;
    // Preferred sizes, for the wrap width they were computed at.
    bool m_preferredValid = false;
    float m_preferredWrap = 0;
    float m_preferred[2] = {0, 0};
    uint64_t m_atlasLayout = 0;
    bool m_hasGlyphs = false;
};

}  // namespace keel::uikit
