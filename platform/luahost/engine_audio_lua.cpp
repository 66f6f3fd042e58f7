// Engine.AudioSource from Lua: its reflected fields (clip, loop, volume, pitch, mute, autoPlay)
// as properties, and the playback methods.
#include "platform/engine/audio_source.h"
#include "platform/luahost/host_internal.h"
#include "platform/luahost/luahost.h"
#include "platform/luahost/reflected_properties.h"

namespace keel::luahost::detail {
namespace {

using engine::AudioSource;

// src:PlayOnce(clip [, volumeScale])
int AudioSource_PlayOnce(lua_State* L) {
    CheckObject<AudioSource>(L, 1)->PlayOnce(CheckObject<engine::AudioClip>(L, 2),
                                             Opt<float>(L, 3, 1.0f));
    return 0;
}

constexpr Member AUDIO_SOURCE[] = {
    BoundMethod<&AudioSource::Play>("Play"),      // src:Play(): from the start
    BoundMethod<&AudioSource::Stop>("Stop"),      // src:Stop(): the clip and its one-shots
    BoundMethod<&AudioSource::Pause>("Pause"),    // src:Pause()
    BoundMethod<&AudioSource::Resume>("Resume"),  // src:Resume()
    BoundGet<&AudioSource::isPlaying>("isPlaying"),
    BoundGet<&AudioSource::isPaused>("isPaused"),
    BoundGet<&AudioSource::time>("time"),  // seconds into the clip
    KEEL_LUA_METHOD(AudioSource, PlayOnce),
};

}  // namespace

void RegisterAudioTypes(lua_State* L) {
    RegisterReflectedClass<AudioSource, engine::ScriptComponent>(L, "Engine.AudioSource",
                                                                 AUDIO_SOURCE);
}

}  // namespace keel::luahost::detail
