// The glyph atlas: glyphs drawn once and packed, the image growing taller when full with every
// glyph kept where its (refreshed) uv says, and a version that changes with the pixels.
#include "platform/uikit/glyph_atlas.h"

#include <gtest/gtest.h>

#include <cmath>

namespace keel::testing {
namespace {

using uikit::Font;
using uikit::GlyphAtlas;
using uikit::GlyphBitmap;

// The atlas's alpha at the glyph bitmap's pixel (x, y), rows from the top, through e's uv.
int AlphaAt(const GlyphAtlas& atlas, const GlyphAtlas::Entry& e, int x, int y) {
    const engine::Image& img = atlas.image();
    const int left = static_cast<int>(std::lround(e.uv.x * img.width));
    const int top = static_cast<int>(std::lround((1 - e.uv.y - e.uv.height) * img.height));
    return img.rgba[(static_cast<size_t>(top + y) * img.width + left + x) * 4 + 3];
}

TEST(GlyphAtlas, GrowsKeepingEveryGlyphWhereItsUvPoints) {
    std::shared_ptr<Font> font = Font::Default();
    GlyphAtlas atlas;
    const uint64_t version = atlas.version(), layout = atlas.layoutVersion();
    const GlyphAtlas::Entry first = atlas.Glyph(*font, U'确', 60);
    ASSERT_TRUE(first.ink);
    EXPECT_GT(atlas.version(), version);
    EXPECT_EQ(atlas.layoutVersion(), layout);
    const uint64_t afterFirst = atlas.version();
    atlas.Glyph(*font, U'确', 60);  // known: nothing drawn again
    EXPECT_EQ(atlas.version(), afterFirst);
    EXPECT_FALSE(atlas.Glyph(*font, U' ', 60).ink);

    // Large glyphs until the image has had to grow.
    char32_t c = 0x4E00;
    while (atlas.layoutVersion() == layout) atlas.Glyph(*font, c++, 120);
    EXPECT_GT(atlas.image().height, GlyphAtlas::START_HEIGHT);
    EXPECT_EQ(atlas.image().width, GlyphAtlas::WIDTH);

    const GlyphAtlas::Entry& moved = atlas.Glyph(*font, U'确', 60);
    EXPECT_NE(moved.uv.height, first.uv.height);  // the same pixels, a taller image
    GlyphBitmap bitmap;
    ASSERT_TRUE(font->RenderGlyph(U'确', 60, &bitmap));
    EXPECT_EQ(moved.quad.width, bitmap.width);
    for (int y = 0; y < bitmap.height; y += 3)
        for (int x = 0; x < bitmap.width; x += 3)
            ASSERT_EQ(AlphaAt(atlas, moved, x, y), bitmap.coverage[static_cast<size_t>(y) * bitmap.width + x])
                << x << ", " << y;
}

}  // namespace
}  // namespace keel::testing
