// AudioManager: switches from the preferences, music, single and effect sounds, the loading of
// sound templates through the resource manager, and Clear; from C++ and from Lua.
#include "shell/media/audio_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/engine/audio_decode.h"
#include "platform/engine/preferences.h"
#include "platform/luahost/engine_types.h"
#include "platform/luahost/luahost.h"
#include "shell/media/audio_manager_lua.h"
#include "tests/shell/resource/resource_fixture.h"

using namespace keel;
using engine::AudioSource;
using shell::AudioManager;

namespace {

// Gives the key under which a sound's template is stored, configured and counted. Tests pass bare
// names such as "sound_click" to the manager, and this helper turns them into the full asset path
// wherever the bundle writer, the configuration or Refs needs it.
std::string SoundPath(const std::string& name) {
    return std::string(AudioManager::SOUND_PREFAB_FOLDER) + name + ".prefab";
}

// Builds a small set of sound bundles for each test and starts the resource framework over them.
// The manager itself is not created here, so a test can set preferences first and decide when the
// manager's first frame runs.
class AudioManagerTest : public keel::testing::ResourceTest {
protected:
    AudioManagerTest() {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // SDL picks its audio driver when its audio subsystem starts, so the dummy driver set
        // above has to be in the environment before any sound plays. It lets the tests run on a
        // machine without a sound device.
        engine::Preferences::Close();  // values in memory only
        // A tenth of a second of sound for effects and singles; music loops.
        const std::string wav = engine::EncodeWav(std::vector<int16_t>(4800, 1000), 1, 48000);
        engine::AssetBundleWriter w;
        w.Add("Assets/Res/sound/tone.wav", engine::AssetKind::AudioClip, wav);
        std::vector<keel::testing::ConfiguredRes> resources;
        // Adds one template under its full path and lists it as part of the "sound" bundle. The
        // extra fields are spliced in right after the clip's value, so a non-empty string must
        // begin with a comma: `, "loop": true` yields {"clip": "...", "loop": true}. All these
        // templates share the one tone clip.
        auto sound = [&](const std::string& name, const std::string& fields) {
            w.Add(
                SoundPath(name), engine::AssetKind::Template,
                R"({"name": "tpl", "transform": {"position": [1, 2, 3]}, "components": [{"type": "AudioSource",
                      "fields": {"clip": "Assets/Res/sound/tone.wav")" +
                    fields + "}}]}");
            resources.push_back({SoundPath(name), "sound"});
        };
        sound("sound_click", "");
        sound("effect_b", "");
        sound("single_a", "");
        sound("single_b", "");
        // The volume of 0.3 differs from full volume on purpose: it lets a test tell the
        // template's own setting from the 1.0 the manager assigns when it resumes music.
        sound("music_a", R"(, "loop": true, "volume": 0.3)");
        sound("music_b", R"(, "loop": true)");
        // This template loads successfully but has no AudioSource, which is a different failure
        // from a template that cannot be found.
        w.Add(SoundPath("silent"), engine::AssetKind::Template, R"({"name": "silent"})");
        resources.push_back({SoundPath("silent"), "sound"});
        // "late_sound" is configured, but its bundle lacks it until AddLateSound.
        resources.push_back({SoundPath("late_sound"), "late"});
        // The bundle needs some content to exist and be readable, so that a request for
        // "late_sound" fails on the missing template and not on a missing bundle.
        engine::AssetBundleWriter late;
        late.Add("readme", engine::AssetKind::Text, "not yet");
        WriteDataBundle("late", late);
        WriteDataBundle("sound", w);
        // Both bundles are written and each path is mapped to its bundle before the framework
        // starts, so the first request can already be resolved.
        Configure(resources);
        StartFramework();
    }
    ~AudioManagerTest() override { engine::Preferences::Close(); }

    // The manager, started (the switches read) as it is in the frame after its creation.
    AudioManager* Started() {
        // The first call to instance() creates the manager, and the tick runs its start, where the
        // switches are read. Preferences meant to affect a test must therefore be set before this
        // call.
        AudioManager* am = AudioManager::instance();
        eng().Tick();
        return am;
    }
    // Null covers two cases: the name has no entry in the list, or the entry's handle refers to a
    // source that has since been destroyed.
    AudioSource* Source(const std::string& name) {
        auto it = AudioManager::instance()->audioList().find(name);
        return it == AudioManager::instance()->audioList().end() ? nullptr : it->second.Get();
    }
    bool Playing(const std::string& name) {
        AudioSource* s = Source(name);
        return s && s->isPlaying();
    }
    // Writes the bundle of "late_sound" again, now with its template.
    void AddLateSound() {
        // Replaces the whole "late" bundle under the same name. The path was mapped to that bundle
        // in the constructor, so no new configuration is needed.
        const std::string wav = engine::EncodeWav(std::vector<int16_t>(4800, 1000), 1, 48000);
        engine::AssetBundleWriter w;
        w.Add("Assets/Res/sound/late.wav", engine::AssetKind::AudioClip, wav);
        w.Add(
            SoundPath("late_sound"), engine::AssetKind::Template,
            R"({"name": "late", "components": [{"type": "AudioSource", "fields": {"clip": "Assets/Res/sound/late.wav"}}]})");
        WriteDataBundle("late", w);
    }
};

TEST_F(AudioManagerTest, InstanceIsOnePersistentObject) {
    AudioManager* am = AudioManager::instance();
    EXPECT_EQ(AudioManager::instance(), am);
    EXPECT_EQ(am->gameObject()->name(), "AudioManager");
    EXPECT_EQ(am->gameObject()->scene(), &eng().persistentScene());
    EXPECT_FALSE(am->enableAudio()) << "both switches are off until the manager starts";
    EXPECT_FALSE(am->enableSound());
}

TEST_F(AudioManagerTest, SwitchesStartFromThePreferences) {
    // The stored numbers mean "off": 0 or an absent key turns a switch on, any other value turns
    // it off. "voice" drives enableAudio and "sound" drives enableSound, so {2, -5} ends with both
    // off and {0, 1} with effects on and music off.
    struct Case {
        int voice, sound;  // -1: absent
        bool audio, music;
    };
    for (Case c : {Case{-1, -1, true, true}, Case{0, 0, true, true}, Case{1, 0, false, true},
                   Case{0, 1, true, false}, Case{2, -5, false, false}}) {
        SCOPED_TRACE(::testing::Message() << c.voice << " " << c.sound);
        engine::Preferences::DeleteAll();
        if (c.voice >= 0) engine::Preferences::SetInt("voice", c.voice);
        if (c.sound != -1) engine::Preferences::SetInt("sound", c.sound);
        AudioManager* am = Started();
        EXPECT_EQ(am->enableAudio(), c.audio);
        EXPECT_EQ(am->enableSound(), c.music);
        // The default of -9 occurs in no case, so reading it back proves the key is still absent
        // after the manager has started.
        EXPECT_EQ(engine::Preferences::GetInt("voice", -9), c.voice >= 0 ? c.voice : -9)
            << "the manager never writes them";
        // The switches are read once at start, so every case needs a fresh manager. Immediate
        // destruction makes the next instance() call create one.
        engine::Engine::DestroyImmediate(am->gameObject());
    }
}

TEST_F(AudioManagerTest, MusicIsRememberedWhileOffAndStartsWhenTurnedOn) {
    engine::Preferences::SetInt("sound", 1);
    AudioManager* am = Started();
    am->PlayBackAudio("music_a");
    EXPECT_EQ(am->backAudioName(), "music_a");
    EXPECT_EQ(Source("music_a"), nullptr) << "nothing loads while music is off";
    // Turning music on loads the remembered name. No frame passes before the check below, so the
    // load and the first play both complete inside this call.
    am->setEnableSound(true);
    ASSERT_TRUE(Playing("music_a"));
    EXPECT_EQ(am->backAudioSource(), Source("music_a"));
    EXPECT_TRUE(Source("music_a")->loop) << "the template's settings";
    EXPECT_EQ(Source("music_a")->volume, 0.3f) << "the first play after the load keeps them";

    am->setEnableSound(false);
    EXPECT_FALSE(Playing("music_a"));
    am->setEnableAudio(false);
    am->setEnableAudio(true);  // turning effects on resumes the music only if music is on
    EXPECT_FALSE(Playing("music_a"));
    am->setEnableSound(true);
    EXPECT_TRUE(Playing("music_a"));
    // The same source had 0.3 after its first play. Resuming a source that is already loaded takes
    // another path, which sets the volume to 1.
    EXPECT_EQ(Source("music_a")->volume, 1.0f) << "resumed music plays at full volume";
}

TEST_F(AudioManagerTest, MusicBeforeTheStartPlaysOnceTheSwitchesAreRead) {
    AudioManager* am = AudioManager::instance();
    am->PlayBackAudio("music_a");
    am->PlayAudio("sound_click");  // ignored: effects are still off
    am->PlaySingleAudio("single_a");
    EXPECT_EQ(am->singleAudioName(), "") << "not remembered while effects are off";
    eng().Tick();
    EXPECT_TRUE(Playing("music_a"));
    EXPECT_EQ(Source("sound_click"), nullptr);
    // An effect refused while the switch is off is dropped, not queued, so it does not sound late
    // once the switches are read.
    EXPECT_TRUE(am->waitPlayAudio().empty());
}

TEST_F(AudioManagerTest, SameMusicContinuesAndOtherMusicReplacesIt) {
    AudioManager* am = Started();
    am->PlayBackAudio("music_a");
    eng().RunFrames(3);
    // No frame runs between this reading and the repeated request, so an unchanged position means
    // the track was left alone; a restart would have put it back to 0.
    const float at = Source("music_a")->time();
    ASSERT_GT(at, 0.0f);
    am->PlayBackAudio("music_a");
    EXPECT_EQ(Source("music_a")->time(), at) << "not restarted";
    am->PlayBackAudio("music_b");
    EXPECT_FALSE(Playing("music_a"));
    EXPECT_TRUE(Playing("music_b"));
    EXPECT_EQ(am->backAudioSource(), Source("music_b"));
    am->PlayBackAudio("");  // recorded, and stops the music
    EXPECT_FALSE(Playing("music_b"));
    EXPECT_EQ(am->backAudioSource(), nullptr);
    EXPECT_EQ(am->backAudioName(), "");
    am->PlayBackAudio("music_b");  // loaded already: plays from the list
    EXPECT_TRUE(Playing("music_b"));
    Source("music_b")->Stop();
    Source("music_b")->volume = 0.2f;
    am->PlayBackAudio("music_b");  // the same track, stopped: full volume again and plays
    EXPECT_TRUE(Playing("music_b"));
    EXPECT_EQ(Source("music_b")->volume, 1.0f);
}

TEST_F(AudioManagerTest, SingleSoundRestartsItselfAndReplacesAnother) {
    AudioManager* am = Started();
    am->PlaySingleAudio("single_a");
    ASSERT_TRUE(Playing("single_a")) << "plays once its load completes";
    eng().RunFrames(2);
    // Unlike music, a repeated single sound goes back to its beginning, even while it is still
    // playing.
    am->PlaySingleAudio("single_a");
    EXPECT_EQ(Source("single_a")->time(), 0.0f) << "restarted";
    am->PlaySingleAudio("single_b");
    EXPECT_FALSE(Playing("single_a"));
    EXPECT_TRUE(Playing("single_b"));
    EXPECT_EQ(am->singleAudioSource(), Source("single_b"));

    // Effects off: the single sound stops, effect sounds and music go on.
    am->PlayAudio("sound_click");
    am->PlayBackAudio("music_a");
    am->setEnableAudio(false);
    EXPECT_FALSE(Playing("single_b"));
    EXPECT_TRUE(Playing("sound_click"));
    EXPECT_TRUE(Playing("music_a"));
    am->PlaySingleAudio("single_a");
    EXPECT_EQ(am->singleAudioName(), "single_b") << "ignored while effects are off";
}

TEST_F(AudioManagerTest, EffectsRestartTheirOneLiveCopy) {
    AudioManager* am = Started();
    am->PlayAudio("sound_click");
    AudioSource* click = Source("sound_click");
    ASSERT_NE(click, nullptr);
    EXPECT_TRUE(click->isPlaying());
    EXPECT_EQ(click->gameObject()->name(), "sound_click");
    // The copy hangs under the manager and keeps the template's position as a local one, so it is
    // placed relative to the manager.
    EXPECT_EQ(click->transform()->parent(), am->transform());
    EXPECT_EQ(click->transform()->localPosition(), (engine::Vec3{1, 2, 3}))
        << "the template's local values";
    eng().RunFrames(2);
    am->PlayAudio("sound_click");
    am->PlayAudio("sound_click");
    EXPECT_EQ(Source("sound_click"), click);
    EXPECT_EQ(click->time(), 0.0f) << "the one copy restarts; it never overlaps itself";
    EXPECT_EQ(am->transform()->childCount(), 1);
    EXPECT_EQ(Refs(SoundPath("sound_click")), 1) << "the template is loaded once";
    am->PlayAudio("");
    // An empty name is ignored: it adds no entry, and the list still holds just the click.
    EXPECT_EQ(am->audioList().size(), 1u);
}

TEST_F(AudioManagerTest, MissingTemplatesWaitWithoutDuplicates) {
    AudioManager* am = Started();
    am->PlayAudio("late_sound");
    am->PlayAudio("late_sound");
    // A failed load takes the name off the loading list but leaves it waiting. The second request
    // fails in the same way and does not add the name again.
    EXPECT_EQ(am->waitPlayAudio(), (std::vector<std::string>{"late_sound"}));
    EXPECT_TRUE(am->loadingAudio().empty());
    EXPECT_TRUE(am->audioList().empty());

    am->PlayAudio("silent");  // a template without an audio source
    eng().Tick();
    EXPECT_EQ(Source("silent"), nullptr);
    EXPECT_EQ(am->transform()->childCount(), 0) << "its copy is destroyed";

    AddLateSound();
    // Running the load routine directly is enough here: when it succeeds it finds the name among
    // the waiting ones, plays the sound and removes the name. "silent" still waits because its
    // load never produced a source.
    am->StartCoroutine(am->LoadAudioSource("late_sound"));
    EXPECT_TRUE(Playing("late_sound")) << "played when a later load succeeds";
    EXPECT_EQ(am->waitPlayAudio(), (std::vector<std::string>{"silent"}));
}

TEST_F(AudioManagerTest, ClearDestroysTheCopiesAndTheNextRequestLoadsAgain) {
    AudioManager* am = Started();
    am->PlayBackAudio("music_a");
    am->PlaySingleAudio("single_a");
    am->PlayAudio("sound_click");
    // The raw pointer stays usable after Clear because the copies are destroyed at the end of the
    // frame. Clear stops the sound at once, and the tick further down removes the objects.
    AudioSource* music = Source("music_a");
    am->Clear();
    EXPECT_FALSE(music->isPlaying());
    EXPECT_TRUE(am->audioList().empty());
    EXPECT_EQ(am->backAudioSource(), nullptr);
    EXPECT_EQ(am->singleAudioSource(), nullptr);
    EXPECT_EQ(am->backAudioName(), "music_a") << "names stay";
    eng().Tick();
    EXPECT_EQ(am->transform()->childCount(), 0);
    // The name equals the remembered one, but its source is gone, so the request must load again
    // and not be taken for music that is already running.
    am->PlayBackAudio("music_a");
    EXPECT_TRUE(Playing("music_a")) << "loaded again and started";
    EXPECT_NE(Source("music_a"), nullptr);
}

TEST_F(AudioManagerTest, ACopyDestroyedElsewhereLoadsAgain) {
    AudioManager* am = Started();
    am->PlayAudio("sound_click");
    // The manager is not told of this, so its list keeps an entry with a dead handle. The next
    // request has to treat that entry as not loaded.
    engine::Engine::DestroyImmediate(Source("sound_click")->gameObject());
    am->PlayAudio("sound_click");
    EXPECT_TRUE(Playing("sound_click"));
}

TEST_F(AudioManagerTest, ScriptsReachTheManager) {
    AudioManager* am = Started();
    luahost::LuaState lua;
    shell::RegisterAudioManager(lua.L());
    lua.DoString(R"(
        local am = AudioManager.instance
        am.enableSound = false
        am:PlayBackAudio("music_a")
        assert(not am.enableSound and am.enableAudio)
        am:PlayAudio("sound_click")
        routine = am:LoadAudioSource("single_a")
    )");
    EXPECT_EQ(am->backAudioName(), "music_a");
    EXPECT_FALSE(am->enableSound());
    EXPECT_TRUE(Playing("sound_click"));
    EXPECT_EQ(Source("single_a"), nullptr) << "the routine is handed out unstarted";
    // The script stored the routine in a global, so it outlives the first chunk and can be started
    // from this one.
    lua.DoString("AudioManager.instance:StartCoroutine(routine)");
    // "single_a" was never asked to play, so it is not among the waiting names and the finished
    // load only adds its source to the list.
    EXPECT_TRUE(Playing("single_a") == false && Source("single_a") != nullptr)
        << "loaded, not requested";

    // The live copies' sources, as Engine.AudioSource.
    luahost::RegisterEngineTypes(lua.L());
    // The engine types are registered before the source is pushed, so the script can reach its
    // fields and methods. Its clip has 4800 samples at 48000 per second, hence the length of 0.1.
    AudioSource* click = Source("sound_click");
    luahost::PushObject(lua.L(), click);
    lua_setglobal(lua.L(), "click");
    lua.DoString(R"(
        assert(click.isPlaying and math.abs(click.clip.length - 0.1) < 1e-6)
        click.volume = 0.5
        click.loop = true
        click:Pause()
        assert(click.isPaused and not click.isPlaying)
        click:Resume()
        click:Stop()
        assert(not click.isPlaying and click.time == 0)
        local clip = click.clip
        click.clip = nil
        click:Play()
        assert(click.clip == nil and not click.isPlaying, "no clip, nothing plays")
        click.clip = clip
        click:PlayOnce(click.clip, 0.5)
        AudioManager.instance:Clear()
    )");
    EXPECT_EQ(click->volume, 0.5f);
    EXPECT_TRUE(click->loop);
    // The one-shot is counted apart from normal playback, and the count is still 1 after Clear
    // because the source lives until the end of the frame.
    EXPECT_EQ(click->onceCount(), 1);
    EXPECT_TRUE(am->audioList().empty());
    // The handle is taken while the source still exists; after the tick it reads as null, where
    // the raw pointer would dangle.
    engine::Handle<AudioSource> gone = click;
    eng().Tick();
    EXPECT_EQ(gone.Get(), nullptr) << "Clear destroys the copies";
}

}  // namespace
