// Lua face of video playback: the movie player, its frame texture and the graphic showing it.
#include "platform/video/video_lua.h"

#include "platform/luahost/luahost.h"
#include "platform/luahost/reflected_properties.h"
#include "platform/uikit/texture_image.h"
#include "platform/uikit/uikit_components.h"
#include "platform/video/movie_player.h"

namespace keel::video {
namespace {

using namespace keel::luahost;
using engine::FrameTexture;
using uikit::TextureImage;

constexpr Member MOVIE_PLAYER[] = {
    BoundMethod<&MoviePlayer::Play>("Play"),    // mp:Play(): from the start, or resumes
    BoundMethod<&MoviePlayer::Pause>("Pause"),  // mp:Pause()
    BoundMethod<&MoviePlayer::Stop>("Stop"),    // mp:Stop()
    BoundGet<&MoviePlayer::isPlaying>("isPlaying"),
    BoundGet<&MoviePlayer::isPaused>("isPaused"),
    BoundGet<&MoviePlayer::isPrepared>("isPrepared"),
    BoundGet<&MoviePlayer::frameCount>("frameCount"),  // 0 until the file is open
    BoundGet<&MoviePlayer::frame>("frame"),            // the picture's index, -1 before one
    BoundGet<&MoviePlayer::frameRate>("frameRate"),
    BoundGet<&MoviePlayer::width>("width"),
    BoundGet<&MoviePlayer::height>("height"),
    BoundGet<&MoviePlayer::length>("length"),  // seconds
    BoundGet<&MoviePlayer::time>("time"),      // seconds played
    BoundGet<&MoviePlayer::target>("target"),  // its Engine.FrameTexture
};

constexpr Member FRAME_TEXTURE[] = {
    BoundGet<&FrameTexture::width>("width"), BoundGet<&FrameTexture::height>("height"),
    BoundGet<&FrameTexture::version>("version"),
    BoundMethod<&FrameTexture::Release>("Release"),  // tex:Release(): frees the pixels
};

// img.texture (read, write: an Engine.FrameTexture or nil)
int TextureImage_get_texture(lua_State* L) {
    PushObject(L, CheckObject<TextureImage>(L, 1)->texture());
    return 1;
}
int TextureImage_set_texture(lua_State* L) {
    CheckObject<TextureImage>(L, 1)->setTexture(lua_isnil(L, 2) ? nullptr
                                                                : CheckObject<FrameTexture>(L, 2));
    return 0;
}

constexpr Member TEXTURE_IMAGE[] = {
    KEEL_LUA_GET(TextureImage, texture),
    KEEL_LUA_SET(TextureImage, texture),
};

}  // namespace

void RegisterVideoLua(lua_State* L) {
    uikit::RegisterUikitComponents();
    RegisterVideoComponents();
    RegisterClass<FrameTexture, engine::Object>(L, "Engine.FrameTexture", FRAME_TEXTURE);
    RegisterReflectedClass<TextureImage, uikit::MaskableGraphic>(L, "UI.TextureImage",
                                                                 TEXTURE_IMAGE);
    RegisterReflectedClass<MoviePlayer, engine::ScriptComponent>(L, "Engine.MoviePlayer",
                                                                 MOVIE_PLAYER);
}

}  // namespace keel::video
