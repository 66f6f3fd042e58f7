// VideoPlayerView from Lua: its reflected fields as properties and closeView.
#include "shell/media/video_player_view_lua.h"

#include "platform/luahost/luahost.h"
#include "platform/luahost/reflected_properties.h"
#include "platform/video/video_lua.h"
#include "shell/media/video_player_view.h"

namespace keel::shell {
namespace {

using namespace keel::luahost;

constexpr Member METHODS[] = {
    BoundMethod<&VideoPlayerView::closeView>("closeView"),  // view:closeView()
};

}  // namespace

void RegisterVideoPlayerView(lua_State* L) {
    video::RegisterVideoLua(L);
    RegisterMediaComponents();
    RegisterReflectedClass<VideoPlayerView, engine::ScriptComponent>(L, "VideoPlayerView", METHODS);
}

}  // namespace keel::shell
