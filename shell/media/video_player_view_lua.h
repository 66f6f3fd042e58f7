#pragma once
// The Lua binding of VideoPlayerView: registers the class VideoPlayerView (_videoplayer, an
// Engine.MoviePlayer or nil; isBeginPlay; closeView()), the movie player types it shows first.
// Called by the script host's Bind. Main thread only.

struct lua_State;

namespace keel::shell {

void RegisterVideoPlayerView(lua_State* L);

}  // namespace keel::shell
