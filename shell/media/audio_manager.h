#pragma once
// AudioManager: the game's music and sounds for the scripts. One background track at a time,
// one "single" sound that replaces itself, and any number of effect sounds; each sound is a
// template at "Assets/Res/prefabs/sound/" + name + ".prefab" with an AudioSource on it, loaded
// once and kept as one live copy under the manager's scene object.
//
//   AudioManager::instance()->PlayBackAudio("music_main");
//   AudioManager::instance()->PlayAudio("sound_click");
//
// Created on first use of instance() (a persistent scene object named "AudioManager"); the
// switches start from the "voice" and "sound" preferences when the component starts. The
// manager's scene object owns the live copies. Main thread only.

#include <map>
#include <string>
#include <vector>

#include "platform/engine/audio_source.h"
#include "platform/engine/component.h"
#include "platform/engine/routine.h"

namespace keel::shell {

class AudioManager : public engine::ScriptComponent {
public:
    static constexpr const char* SOUND_PREFAB_FOLDER = "Assets/Res/prefabs/sound/";

    static AudioManager* instance();

    // Effect-sound switch (PlayAudio, PlaySingleAudio) and music switch (PlayBackAudio).
    bool enableAudio() const { return mEnableAudio; }
    void setEnableAudio(bool value);
    bool enableSound() const { return mEnableSound; }
    void setEnableSound(bool value);

    // An effect sound, from its start; one not yet loaded plays once its load completes.
    void PlayAudio(const std::string& audioName);
    // The single sound: a new name stops the previous one, the same name restarts it.
    void PlaySingleAudio(const std::string& audioName);
    // The background music: the name is remembered even while music is off.
    void PlayBackAudio(const std::string& audioName);
    // Loads the template of audioName and makes its live copy; returned unstarted.
    engine::Routine LoadAudioSource(std::string audioName);
    // Destroys every live copy; names, wait list and switches stay.
    void Clear();

    void Start() override;

    // State for tests and diagnostics.
    const std::map<std::string, engine::Handle<engine::AudioSource>>& audioList() const {
        return mAudioList;
    }
    const std::vector<std::string>& waitPlayAudio() const { return mWaitPlayAudio; }
    const std::vector<std::string>& loadingAudio() const { return mLoadingAudio; }
    const std::string& singleAudioName() const { return mSingleAudioName; }
    const std::string& backAudioName() const { return mBackAudioName; }
    engine::AudioSource* singleAudioSource() const { return mSingleAudioSource.Get(); }
    engine::AudioSource* backAudioSource() const { return mBackAudioSource.Get(); }

private:
    // The source of a loaded name; a name whose live copy was destroyed elsewhere is forgotten.
    engine::AudioSource* Loaded(const std::string& audioName);

    inline static engine::Handle<AudioManager> mInst;  // empty once the component is gone
    std::map<std::string, engine::Handle<engine::AudioSource>> mAudioList;
    engine::Handle<engine::AudioSource> mSingleAudioSource;
    engine::Handle<engine::AudioSource> mBackAudioSource;
    std::string mSingleAudioName;
    std::string mBackAudioName;
    std::vector<std::string> mWaitPlayAudio;
    std::vector<std::string> mLoadingAudio;
    bool mEnableAudio = false;
    bool mEnableSound = false;
    bool m_singleWaiting = false;  // the single sound's load was started by PlaySingleAudio
};

}  // namespace keel::shell
