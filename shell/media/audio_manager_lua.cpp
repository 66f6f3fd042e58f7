// AudioManager from Lua: the switches as properties, the requests as methods, and the loading
// routine handed out unstarted (mb:StartCoroutine(routine) runs it).
#include "shell/media/audio_manager_lua.h"

#include "platform/luahost/luahost.h"
#include "shell/media/audio_manager.h"

namespace keel::shell {
namespace {

using namespace keel::luahost;

// am:LoadAudioSource(audioName) -> Engine.Routine
int AudioManager_LoadAudioSource(lua_State* L) {
    AudioManager* am = CheckObject<AudioManager>(L, 1);
    return PushNew<engine::Routine>(L, am->LoadAudioSource(Check<std::string>(L, 2)));
}

constexpr Member METHODS[] = {
    BoundStaticGet<&AudioManager::instance>("instance"),  // AudioManager.instance
    BoundGet<&AudioManager::enableAudio>("enableAudio"),  // am.enableAudio (read, write)
    BoundSet<&AudioManager::setEnableAudio>("enableAudio"),
    BoundGet<&AudioManager::enableSound>("enableSound"),  // am.enableSound (read, write)
    BoundSet<&AudioManager::setEnableSound>("enableSound"),
    BoundMethod<&AudioManager::PlayAudio>("PlayAudio"),              // am:PlayAudio(name)
    BoundMethod<&AudioManager::PlaySingleAudio>("PlaySingleAudio"),  // am:PlaySingleAudio(name)
    BoundMethod<&AudioManager::PlayBackAudio>("PlayBackAudio"),      // am:PlayBackAudio(name)
    KEEL_LUA_METHOD(AudioManager, LoadAudioSource),
    BoundMethod<&AudioManager::Clear>("Clear"),  // am:Clear()
};

}  // namespace

void RegisterAudioManager(lua_State* L) {
    RegisterClass<AudioManager, engine::ScriptComponent>(L, "AudioManager", METHODS);
}

}  // namespace keel::shell
