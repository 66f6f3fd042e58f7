// GlyphAtlas: glyphs drawn by FreeType packed into shelves of one RGBA image.
#include "platform/uikit/glyph_atlas.h"

#include <algorithm>

namespace keel::uikit {
namespace {

// Empty pixels around each glyph, so that sampling at its edge never reaches a neighbour.
constexpr int PADDING = 1;

}  // namespace

GlyphAtlas::GlyphAtlas() {
    Reset();
}

GlyphAtlas& GlyphAtlas::Shared() {
    static GlyphAtlas atlas;
    return atlas;
}

void GlyphAtlas::Reset() {
    m_glyphs.clear();
    m_image.width = WIDTH;
    m_image.height = START_HEIGHT;
    m_image.rgba.assign(static_cast<size_t>(WIDTH) * START_HEIGHT * 4, 0);
    m_shelfX = m_shelfY = m_shelfHeight = 0;
    ++m_version;
    ++m_layoutVersion;
}

void GlyphAtlas::Grow(int height) {
    // Rows are stored from the top, so the old pixels stay where they are.
    m_image.height = height;
    m_image.rgba.resize(static_cast<size_t>(WIDTH) * height * 4, 0);
    ++m_version;
    ++m_layoutVersion;
    RefreshUvs();
}

void GlyphAtlas::RefreshUvs() {
    const float w = static_cast<float>(m_image.width), h = static_cast<float>(m_image.height);
    for (auto& [font, glyphs] : m_glyphs)
        for (auto& [key, p] : glyphs)
            if (p.entry.ink)
                p.entry.uv = {p.x / w, 1 - (p.y + p.height) / h, p.width / w, p.height / h};
}

bool GlyphAtlas::Place(int width, int height, int* x, int* y) {
    const int w = width + PADDING, h = height + PADDING;
    if (w > WIDTH || h > MAX_HEIGHT) return false;
    if (m_shelfX + w > WIDTH) {  // the next shelf
        m_shelfY += m_shelfHeight;
        m_shelfX = 0;
        m_shelfHeight = 0;
    }
    if (m_shelfY + h > m_image.height) {
        if (m_shelfY + h <= MAX_HEIGHT) {
            int grown = m_image.height;
            while (grown < m_shelfY + h) grown *= 2;
            Grow(std::min(grown, MAX_HEIGHT));
        } else {
            Reset();  // full: start over; the texts showing now add their glyphs again
        }
    }
    *x = m_shelfX;
    *y = m_shelfY;
    m_shelfX += w;
    m_shelfHeight = std::max(m_shelfHeight, h);
    return true;
}

const GlyphAtlas::Entry& GlyphAtlas::Glyph(Font& font, char32_t codePoint, int size) {
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(size)) << 32) | codePoint;
    auto& glyphs = m_glyphs[font.serial()];
    if (auto it = glyphs.find(key); it != glyphs.end()) return it->second.entry;
    GlyphBitmap bitmap;
    Placed placed{0, 0, 0, 0, {}};
    if (font.RenderGlyph(codePoint, size, &bitmap) &&
        Place(bitmap.width, bitmap.height, &placed.x, &placed.y)) {
        placed.width = bitmap.width;
        placed.height = bitmap.height;
        for (int row = 0; row < bitmap.height; ++row) {
            uint8_t* out = &m_image.rgba[(static_cast<size_t>(placed.y + row) * WIDTH + placed.x) * 4];
            for (int col = 0; col < bitmap.width; ++col, out += 4) {
                out[0] = out[1] = out[2] = 255;
                out[3] = bitmap.coverage[static_cast<size_t>(row) * bitmap.width + col];
            }
        }
        const float w = static_cast<float>(m_image.width), h = static_cast<float>(m_image.height);
        placed.entry.ink = true;
        placed.entry.quad = {static_cast<float>(bitmap.left),
                             static_cast<float>(bitmap.top - bitmap.height),
                             static_cast<float>(bitmap.width), static_cast<float>(bitmap.height)};
        placed.entry.uv = {placed.x / w, 1 - (placed.y + placed.height) / h, placed.width / w,
                           placed.height / h};
        ++m_version;
    }
    // A Reset inside Place emptied the map: look the font's table up again.
    return m_glyphs[font.serial()].emplace(key, placed).first->second.entry;
}

}  // namespace keel::uikit
