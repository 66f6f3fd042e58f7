// The texture cache: one upload per image and version, another for a new version or size, and
// textures freed once unused for DROP_AFTER_FRAMES frames.
#include "platform/render/texture_cache.h"

#include <gtest/gtest.h>

namespace keel::testing {
namespace {

using render::TextureCache;

TEST(TextureCache, UploadsPerVersionAndDropsWhatGoesUnused) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sdl, nullptr);
    {
        TextureCache cache(sdl);
        engine::Image a{2, 2, std::vector<uint8_t>(16, 255)}, b{1, 1, {0, 0, 0, 255}};
        SDL_Texture* t = cache.Get({&a, 1});
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(cache.Get({&a, 1}), t);
        EXPECT_EQ(cache.uploads(), 1);
        cache.Get({&a, 2});
        EXPECT_EQ(cache.uploads(), 2);
        a = {4, 4, std::vector<uint8_t>(64, 255)};  // a new size at the same version
        cache.Get({&a, 2});
        EXPECT_EQ(cache.uploads(), 3);
        EXPECT_EQ(cache.Get({nullptr, 0}), nullptr);
        engine::Image short_{2, 2, std::vector<uint8_t>(3, 0)};  // fewer bytes than pixels
        EXPECT_EQ(cache.Get({&short_, 0}), nullptr);

        cache.Get({&b, 0});
        EXPECT_EQ(cache.size(), 2u);
        for (int frame = 0; frame < TextureCache::DROP_AFTER_FRAMES; ++frame) {
            cache.Get({&a, 2});  // a stays in use, b does not
            cache.EndFrame();
        }
        EXPECT_EQ(cache.size(), 2u);
        cache.Get({&a, 2});
        cache.EndFrame();
        EXPECT_EQ(cache.size(), 1u);
        EXPECT_EQ(cache.uploads(), 4);  // b's one; a was never uploaded again
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}

}  // namespace
}  // namespace keel::testing
