// AudioManager: switches, the three kinds of sound, and the loading of sound templates.
#include "shell/media/audio_manager.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/game_object_template.h"
#include "platform/engine/instantiate.h"
#include "platform/engine/preferences.h"
#include "shell/base/persistent_instance.h"
#include "shell/resource/resource_manager.h"

namespace keel::shell {
namespace {

using engine::AudioSource;

bool Contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

void Remove(std::vector<std::string>& list, const std::string& name) {
    std::erase(list, name);
}

void StopIfPlaying(AudioSource* source) {
    if (source && source->isPlaying()) source->Stop();
}

bool NamedAs(const AudioSource* source, const std::string& name) {
    return source->gameObject()->name() == name;
}

}  // namespace

AudioManager* AudioManager::instance() {
    if (!mInst) mInst = CreatePersistentInstance<AudioManager>("AudioManager");
    return mInst.Get();
}

void AudioManager::Start() {
    setEnableAudio(engine::Preferences::GetInt("voice", 0) == 0);
    setEnableSound(engine::Preferences::GetInt("sound", 0) == 0);
}

void AudioManager::setEnableAudio(bool value) {
    if (value == mEnableAudio) return;
    mEnableAudio = value;
    if (value) {
        PlayBackAudio(mBackAudioName);
    } else {
        StopIfPlaying(mSingleAudioSource.Get());
    }
}

void AudioManager::setEnableSound(bool value) {
    if (value == mEnableSound) return;
    mEnableSound = value;
    if (value) {
        PlayBackAudio(mBackAudioName);
    } else {
        StopIfPlaying(mBackAudioSource.Get());
    }
}

AudioSource* AudioManager::Loaded(const std::string& audioName) {
    auto it = mAudioList.find(audioName);
    if (it == mAudioList.end()) return nullptr;
    if (AudioSource* source = it->second.Get()) return source;
    mAudioList.erase(it);  // its live copy was destroyed elsewhere: the name loads again
    return nullptr;
}

void AudioManager::PlayBackAudio(const std::string& audioName) {
    mBackAudioName = audioName;
    if (!mEnableSound) return;
    if (AudioSource* back = mBackAudioSource.Get()) {
        if (NamedAs(back, audioName)) {
            if (back->isPlaying()) return;
            back->volume = 1.0f;
            back->Play();
            return;
        }
        StopIfPlaying(back);
        mBackAudioSource = nullptr;
    }
    if (audioName.empty()) return;
    if (AudioSource* source = Loaded(audioName)) {
        mBackAudioSource = source;
        source->volume = 1.0f;
        source->Play();
    } else {
        StartCoroutine(LoadAudioSource(audioName));
    }
}

void AudioManager::PlayAudio(const std::string& audioName) {
    if (audioName.empty() || !mEnableAudio) return;
    if (AudioSource* source = Loaded(audioName)) {
        source->Play();
        return;
    }
    if (!Contains(mWaitPlayAudio, audioName)) mWaitPlayAudio.push_back(audioName);
    StartCoroutine(LoadAudioSource(audioName));
}

void AudioManager::PlaySingleAudio(const std::string& audioName) {
    if (!mEnableAudio) return;
    mSingleAudioName = audioName;
    m_singleWaiting = false;
    if (AudioSource* single = mSingleAudioSource.Get()) {
        if (NamedAs(single, audioName)) {
            single->Play();  // stops and starts from the beginning
            return;
        }
        StopIfPlaying(single);
        mSingleAudioSource = nullptr;
    }
    if (audioName.empty()) return;
    if (AudioSource* source = Loaded(audioName)) {
        mSingleAudioSource = source;
        source->Play();
    } else {
        m_singleWaiting = true;
        StartCoroutine(LoadAudioSource(audioName));
    }
}

engine::Routine AudioManager::LoadAudioSource(std::string audioName) {
    if (audioName.empty() || Contains(mLoadingAudio, audioName) || Loaded(audioName)) co_return;
    mLoadingAudio.push_back(audioName);
    auto* tpl = ResourceManager::Instance().LoadResource<engine::GameObjectTemplate>(
        SOUND_PREFAB_FOLDER + audioName + ".prefab");
    Remove(mLoadingAudio, audioName);
    if (!tpl) co_return;
    engine::GameObject* copy = engine::Instantiate(*tpl, transform(), false);
    AudioSource* source = copy ? copy->GetComponent<AudioSource>() : nullptr;
    if (!source) {
        engine::Engine::Destroy(copy);
        co_return;
    }
    copy->setName(audioName);
    mAudioList[audioName] = source;
    if (Contains(mWaitPlayAudio, audioName)) {
        Remove(mWaitPlayAudio, audioName);
        if (mEnableAudio) source->Play();
    }
    if (audioName == mSingleAudioName) {
        mSingleAudioSource = source;
        // The single sound asked for before it was loaded starts now, unless it started itself.
        if (m_singleWaiting && mEnableAudio && !source->isPlaying()) source->Play();
        m_singleWaiting = false;
    }
    if (audioName == mBackAudioName) {
        mBackAudioSource = source;
        if (mEnableSound && !source->isPlaying()) source->Play();
    }
}

void AudioManager::Clear() {
    for (auto& [name, handle] : mAudioList) {
        if (AudioSource* source = handle.Get()) {
            StopIfPlaying(source);
            engine::Engine::Destroy(source->gameObject());
        }
    }
    mAudioList.clear();
    // The copies go at the end of the frame; the sources are gone for the manager already.
    mSingleAudioSource = nullptr;
    mBackAudioSource = nullptr;
}

}  // namespace keel::shell
