#pragma once
// GlyphAtlas: one image holding the drawn glyphs of every font and size that texts show, packed
// in rows. A glyph is drawn (FreeType coverage as white pixels of that alpha) the first time a
// text asks for it; the image grows taller when full.
//
//   GlyphAtlas& atlas = GlyphAtlas::Shared();
//   const GlyphAtlas::Entry& e = atlas.Glyph(*font, U'确', 28);   // its quad and uv
//   TextureRef t{&atlas.image(), atlas.version()};
//
// version() changes whenever pixels are added; layoutVersion() whenever the image changes size
// or starts over, which moves every uv: meshes built before must be built again. Main thread
// only. The atlas owns its image; fonts are borrowed for the call.

#include <cstdint>
#include <unordered_map>

#include "platform/engine/assets.h"
#include "platform/engine/math.h"
#include "platform/uikit/font.h"

namespace keel::uikit {

class GlyphAtlas {
public:
    static constexpr int WIDTH = 1024;
    static constexpr int START_HEIGHT = 256;
    static constexpr int MAX_HEIGHT = 4096;

    GlyphAtlas();
    // The atlas the texts draw from.
    static GlyphAtlas& Shared();

    struct Entry {
        engine::Rect quad;  // the pixels' box from the pen on the baseline (y up)
        engine::Rect uv;    // in the image, 0..1 from the bottom left; empty for no ink
        bool ink = false;
    };
    // The glyph at size px, drawn and packed now when new. A glyph without ink (a space) gives an
    // entry with ink false.
    const Entry& Glyph(Font& font, char32_t codePoint, int size);

    const engine::Image& image() const { return m_image; }
    uint64_t version() const { return m_version; }
    uint64_t layoutVersion() const { return m_layoutVersion; }

private:
    struct Placed {
        int x, y, width, height;  // pixels, from the top left
        Entry entry;
    };
    // A free place for width x height (growing or starting over when full); false when the
    // glyph is larger than the atlas can ever be.
    bool Place(int width, int height, int* x, int* y);
    void Grow(int height);
    void Reset();
    void RefreshUvs();

    engine::Image m_image;
    std::unordered_map<uint64_t, std::unordered_map<uint64_t, Placed>> m_glyphs;  // font, glyph
    int m_shelfX = 0, m_shelfY = 0, m_shelfHeight = 0;
    uint64_t m_version = 1;
    uint64_t m_layoutVersion = 1;
};

}  // namespace keel::uikit
