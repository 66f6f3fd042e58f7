#pragma once
// The Lua binding of AudioManager: registers the global AudioManager (AudioManager.instance,
// enableAudio, enableSound, PlayAudio, PlaySingleAudio, PlayBackAudio, LoadAudioSource (an
// unstarted Engine.Routine), Clear). Called by the script host's Bind. Main thread only.

struct lua_State;

namespace keel::shell {

void RegisterAudioManager(lua_State* L);

}  // namespace keel::shell
