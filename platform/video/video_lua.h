#pragma once
// RegisterVideoLua(L): video playback for scripts: Engine.MoviePlayer (the reflected fields,
// Play, Pause, Stop, isPlaying, isPaused, isPrepared, frameCount, frame, frameRate, width,
// height, length, time, target), Engine.FrameTexture and UI.TextureImage; the components too.
//   RegisterVideoLua(lua.L());  -- then: go:GetComponent("MoviePlayer"):Play()
// Call after RegisterUikitLua (UI.TextureImage builds on UI.MaskableGraphic). Main thread, once
// per state.

struct lua_State;

namespace keel::video {

void RegisterVideoLua(lua_State* L);

}  // namespace keel::video
