// AudioManager: switches, the three kinds of sound, and the loading of sound templates.
#include "shell/media/audio_manager.h"

#include "shell/base/persistent_instance.h"

namespace keel::shell {

AudioManager* AudioManager::instance() {
    if (!mInst) mInst = CreatePersistentInstance<AudioManager>("AudioManager");
    return mInst.Get();
}

void AudioManager::setEnableAudio(bool value) {
    mEnableAudio = value;
}

void AudioManager::setEnableSound(bool value) {
    mEnableSound = value;
}

void AudioManager::PlayAudio(const std::string&) {}

void AudioManager::PlaySingleAudio(const std::string&) {}

void AudioManager::PlayBackAudio(const std::string& audioName) {
    mBackAudioName = audioName;
}

engine::Routine AudioManager::LoadAudioSource(std::string) {
    co_return;
}

void AudioManager::Clear() {
    mAudioList.clear();
}

void AudioManager::Start() {}

}  // namespace keel::shell
