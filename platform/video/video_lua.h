#pragma once
// RegisterVideoLua(L): makes video playback visible to scripts: Engine.MoviePlayer (its reflected
// fields source, autoStart, loop, speed, waitFirstFrame; Play, Pause, Stop, isPlaying, isPaused,
// isPrepared, frameCount, frame, frameRate, width, height, length, time, target),
// Engine.FrameTexture (width, height, version, Release) and UI.TextureImage (texture).
//
//   RegisterVideoLua(lua.L());  -- then: go:GetComponent("MoviePlayer"):Play()
//
// Call after RegisterUikitLua (UI.TextureImage builds on UI.MaskableGraphic). Registers the
// components too. Main thread, once per state.

struct lua_State;

namespace keel::video {

void RegisterVideoLua(lua_State* L);

}  // namespace keel::video
