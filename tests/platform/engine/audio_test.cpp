// Audio: decoding of WAV and Ogg clips, playback timing on the manual clock through the silent
// driver, and the mixed samples.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/engine/audio_decode.h"
#include "platform/engine/audio_mixer.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/game_object_template.h"
#include "platform/engine/instantiate.h"
#include "tests/platform/engine/bundle_fixture.h"

using namespace keel;
using engine::AudioClip;
using engine::AudioMixer;
using engine::AudioSource;

namespace {

constexpr int RATE = AudioMixer::OUTPUT_RATE;
constexpr int FRAMES_PER_TICK = RATE / 50;  // the fixture's 0.02 s step

// A clip of `frames` frames, every sample `value` (channels interleaved alike).
std::unique_ptr<AudioClip> ConstantClip(int rate, int frames, int16_t value, int channels = 1) {
    AudioClip::Info info{AudioClip::Format::Wav, rate, channels, frames};
    return std::make_unique<AudioClip>(
        "clip", info, "", std::vector<int16_t>(static_cast<size_t>(frames) * channels, value));
}

// A WAV file of one format chunk (tag, bits) and the raw data bytes.
std::string RawWav(uint16_t tag, uint16_t bits, int channels, const std::string& data,
                   uint32_t statedDataBytes = 0) {
    auto le = [](std::string& s, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    };
    std::string s = "RIFF";
    le(s, 36 + static_cast<uint32_t>(data.size()), 4);
    s += "WAVEfmt ";
    le(s, 16, 4);
    le(s, tag, 2);
    le(s, static_cast<uint32_t>(channels), 2);
    le(s, 8000, 4);
    le(s, 8000u * channels * bits / 8, 4);
    le(s, static_cast<uint32_t>(channels * bits / 8), 2);
    le(s, bits, 2);
    s += "data";
    le(s, statedDataBytes ? statedDataBytes : static_cast<uint32_t>(data.size()), 4);
    return s + data;
}

class AudioTest : public keel::testing::BundleTest {
protected:
    AudioTest() {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        AudioMixer::Current()->SetCapture(true);
    }

    AudioSource* NewSource(AudioClip* clip, float volume = 1.0f) {
        auto* src = engine::GameObject::Create("speaker")->AddComponent<AudioSource>();
        src->setClip(clip);
        src->volume = volume;
        return src;
    }
    const std::vector<float>& Out() { return AudioMixer::Current()->captured(); }
};

TEST(AudioDecode, WavSampleFormatsBecomeSixteenBits) {
    struct Case {
        const char* what;
        uint16_t tag, bits;
        std::string data;
        std::vector<int16_t> expect;
    };
    auto f32 = [](float f) {
        std::string s(4, '\0');
        std::memcpy(s.data(), &f, 4);
        return s;
    };
    const Case cases[] = {
        {"8-bit unsigned", 1, 8, std::string("\x80\xff\x00", 3), {0, 32512, -32768}},
        {"16-bit", 1, 16, std::string("\x01\x00\xff\xff\x00\x80", 6), {1, -1, -32768}},
        {"24-bit keeps the top bits",
         1,
         24,
         std::string("\x12\x00\x40\xff\xff\xff", 6),
         {16384, -1}},
        {"32-bit float, clamped",
         3,
         32,
         f32(0.5f) + f32(-2.0f) + f32(1.0f),
         {16384, -32767, 32767}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::DecodedAudio a = engine::DecodeAudioFile(RawWav(c.tag, c.bits, 1, c.data));
        EXPECT_EQ(a.pcm, c.expect);
        EXPECT_EQ(a.info.samples, static_cast<int64_t>(c.expect.size()));
        EXPECT_EQ(a.info.frequency, 8000);
    }
    // A streamed file overstating its data: the samples present count.
    EXPECT_EQ(
        engine::DecodeAudioFile(RawWav(1, 16, 2, std::string(8, '\0'), 0xFFFFFFF0)).info.samples,
        2);
    EXPECT_THROW(engine::DecodeAudioFile(RawWav(1, 12, 1, "ab")), std::runtime_error);
    EXPECT_THROW(engine::DecodeAudioFile("RIFF....WAVE"), std::runtime_error);
    // The writer and the reader agree.
    std::vector<int16_t> pcm{0, 1000, -1000, 32767, -32768, 7};
    engine::DecodedAudio back = engine::DecodeAudioFile(engine::EncodeWav(pcm, 2, 44100));
    EXPECT_EQ(back.pcm, pcm);
    EXPECT_EQ(back.info.channels, 2);
    EXPECT_EQ(back.info.samples, 3);
}

TEST(AudioDecode, OggVorbisDecodesToItsLength) {
    engine::DecodedAudio a = engine::DecodeAudioFile(keel::testing::ReadFile(
        KEEL_SOURCE_DIR "/tests/platform/engine/data/tone_half_second.ogg"));
    EXPECT_EQ(a.info.format, AudioClip::Format::Ogg);
    ASSERT_GT(a.info.frequency, 0);
    EXPECT_NEAR(static_cast<double>(a.info.samples) / a.info.frequency, 0.5, 0.01);
    EXPECT_EQ(a.pcm.size(), static_cast<size_t>(a.info.samples * a.info.channels));
    int16_t peak = 0;
    for (int16_t s : a.pcm) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
    EXPECT_GT(peak, 1000) << "a tone, not silence";
}

TEST_F(AudioTest, AClipPlaysUntilExactlyItsEndAtAnyRate) {
    // Half a second is 25 frames of 0.02 s, whatever the clip's own rate.
    for (int rate : {48000, 22050, 8000}) {
        SCOPED_TRACE(rate);
        auto clip = ConstantClip(rate, rate / 2, 1000);
        AudioSource* src = NewSource(clip.get());
        src->Play();
        eng().RunFrames(24);
        EXPECT_TRUE(src->isPlaying());
        EXPECT_NEAR(src->time(), 0.48f, 1e-4f);
        eng().Tick();
        EXPECT_FALSE(src->isPlaying());
        EXPECT_EQ(src->time(), 0.0f);
        EXPECT_EQ(AudioMixer::Current()->driver(), "dummy");
        engine::Engine::DestroyImmediate(src->gameObject());
    }
}

TEST_F(AudioTest, PlayInsideAFrameSoundsFromThatFrameOn) {
    auto clip = ConstantClip(RATE, RATE / 10, 1000);  // 0.1 s: 5 frames
    AudioSource* src = NewSource(clip.get());
    struct Starter : engine::ScriptComponent {
        AudioSource* src = nullptr;
        void Update() override {
            if (engine::Time::frameCount() == 3) src->Play();
        }
    };
    src->gameObject()->AddComponent<Starter>()->src = src;
    eng().RunFrames(3);  // started in frame 3, before the mix of frame 3
    EXPECT_EQ(src->time(), 0.0f) << "the stretch before the start is not played";
    eng().RunFrames(4);
    EXPECT_TRUE(src->isPlaying());
    eng().Tick();
    EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioTest, LoopStopPauseAndRestart) {
    auto clip = ConstantClip(RATE, RATE / 10, 1000);  // 0.1 s
    AudioSource* src = NewSource(clip.get());
    src->loop = true;
    src->Play();
    eng().RunFrames(33);  // 0.66 s: six rounds and 0.06 s
    EXPECT_TRUE(src->isPlaying());
    EXPECT_NEAR(src->time(), 0.06f, 1e-4f);

    src->Stop();
    EXPECT_FALSE(src->isPlaying());
    EXPECT_EQ(src->time(), 0.0f);
    eng().RunFrames(3);
    EXPECT_FALSE(src->isPlaying()) << "a stopped source stays stopped";

    src->loop = false;
    src->Play();
    eng().RunFrames(2);
    src->Pause();
    EXPECT_FALSE(src->isPlaying());
    EXPECT_TRUE(src->isPaused());
    eng().RunFrames(10);
    EXPECT_NEAR(src->time(), 0.04f, 1e-4f) << "paused time does not count";
    src->Resume();
    eng().RunFrames(2);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_NEAR(src->time(), 0.08f, 1e-4f);
    src->Play();  // restarts
    EXPECT_EQ(src->time(), 0.0f);
    eng().RunFrames(4);
    EXPECT_TRUE(src->isPlaying());
    eng().Tick();
    EXPECT_FALSE(src->isPlaying());

    src->Resume();  // nothing to resume
    EXPECT_FALSE(src->isPlaying());
    NewSource(nullptr)->Play();  // no clip: nothing plays
    EXPECT_EQ(AudioMixer::Current()->soundingCount(), 0);
}

TEST_F(AudioTest, PitchScalesTheSpeedAndZeroFreezes) {
    auto clip = ConstantClip(RATE, RATE / 10, 8192);  // 0.1 s: 5 frames at pitch 1
    AudioSource* src = NewSource(clip.get());
    src->pitch = 2.0f;
    src->Play();
    eng().RunFrames(2);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_NEAR(src->time(), 0.08f, 1e-4f);
    src->pitch = 0.0f;
    AudioMixer::Current()->ClearCapture();
    eng().RunFrames(20);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_NEAR(src->time(), 0.08f, 1e-4f) << "frozen";
    EXPECT_EQ(Out()[0], 0.0f) << "and silent";
    src->pitch = 2.0f;
    eng().Tick();
    EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioTest, SourcesAreSummedScaledAndClamped) {
    struct Case {
        const char* what;
        int16_t a, b;
        float volA, volB;
        float expect;
    };
    const Case cases[] = {
        {"summed", 8192, 4096, 1.0f, 1.0f, 0.375f},
        {"volume scales", 8192, 8192, 0.5f, 0.25f, 0.1875f},
        {"volume above one counts as one", 8192, 0, 4.0f, 1.0f, 0.25f},
        {"loud sums clamp", 26214, 26214, 1.0f, 1.0f, 1.0f},
        {"negative sums clamp", -30000, -30000, 1.0f, 1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto clipA = ConstantClip(RATE, RATE, c.a);
        auto clipB = ConstantClip(RATE, RATE, c.b);
        AudioSource* a = NewSource(clipA.get(), c.volA);
        AudioSource* b = NewSource(clipB.get(), c.volB);
        a->Play();
        b->Play();
        AudioMixer::Current()->ClearCapture();
        eng().Tick();
        ASSERT_EQ(Out().size(), 2u * FRAMES_PER_TICK);
        EXPECT_FLOAT_EQ(Out().front(), c.expect);
        EXPECT_FLOAT_EQ(Out().back(), c.expect);
        b->mute = true;
        AudioMixer::Current()->ClearCapture();
        eng().Tick();
        EXPECT_FLOAT_EQ(Out()[1], std::clamp(c.a / 32768.0f * std::min(c.volA, 1.0f), -1.0f, 1.0f))
            << "a muted source adds nothing";
        engine::Engine::DestroyImmediate(a->gameObject());
        engine::Engine::DestroyImmediate(b->gameObject());
    }
}

TEST_F(AudioTest, ChannelsAndResampling) {
    // Stereo keeps its sides; mono sounds on both.
    AudioClip::Info info{AudioClip::Format::Wav, RATE, 2, 4};
    AudioClip stereo("stereo", info, "", {3276, -3276, 3276, -3276, 3276, -3276, 3276, -3276});
    auto mono = ConstantClip(RATE, 4, 6553);
    NewSource(&stereo)->Play();
    NewSource(mono.get())->Play();
    eng().Tick();
    ASSERT_GE(Out().size(), 8u);
    EXPECT_FLOAT_EQ(Out()[0], (3276 + 6553) / 32768.0f);
    EXPECT_FLOAT_EQ(Out()[1], (-3276 + 6553) / 32768.0f);
    EXPECT_EQ(Out()[8], 0.0f) << "both clips ended after four frames";

    // A clip at half the output rate: each of its frames, then the midpoint to the next.
    AudioMixer::Current()->ClearCapture();
    AudioClip::Info half{AudioClip::Format::Wav, RATE / 2, 1, 3};
    AudioClip ramp("ramp", half, "", {0, 8192, 16384});
    NewSource(&ramp)->Play();
    eng().Tick();
    const float expect[] = {0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.5f, 0.0f};
    for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(Out()[2 * i], expect[i]) << "frame " << i;

    // Looping, the frame after the last is the first again.
    AudioMixer::Current()->ClearCapture();
    AudioClip::Info two{AudioClip::Format::Wav, RATE / 2, 1, 2};
    AudioClip saw("saw", two, "", {0, 16384});
    AudioSource* looping = NewSource(&saw);
    looping->loop = true;
    looping->Play();
    eng().Tick();
    const float wrapped[] = {0.0f, 0.25f, 0.5f, 0.25f, 0.0f, 0.25f};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(Out()[2 * i], wrapped[i]) << "frame " << i;
    EXPECT_TRUE(looping->isPlaying());
}

TEST_F(AudioTest, OneShotsOverlapAndEndByThemselves) {
    auto click = ConstantClip(RATE, RATE / 25, 4096);  // 0.04 s: two frames
    AudioSource* src = NewSource(nullptr, 0.5f);
    src->PlayOnce(click.get());
    src->PlayOnce(click.get(), 0.5f);
    EXPECT_FALSE(src->isPlaying()) << "one-shots are not the source's clip";
    eng().Tick();
    EXPECT_FLOAT_EQ(Out()[0], 0.125f * 0.5f + 0.125f * 0.25f);
    EXPECT_EQ(src->onceCount(), 2);
    eng().Tick();
    EXPECT_EQ(src->onceCount(), 0);
    EXPECT_EQ(AudioMixer::Current()->soundingCount(), 0);

    src->PlayOnce(click.get());
    src->Stop();  // ends one-shots too
    EXPECT_EQ(src->onceCount(), 0);
}

TEST_F(AudioTest, DisabledOrDestroyedSourcesFallSilent) {
    auto clip = ConstantClip(RATE, RATE, 8192);
    AudioSource* a = NewSource(clip.get());
    AudioSource* b = NewSource(clip.get());
    a->Play();
    b->Play();
    eng().Tick();
    a->setEnabled(false);
    EXPECT_FALSE(a->isPlaying());
    engine::Engine::DestroyImmediate(b->gameObject());
    AudioMixer::Current()->ClearCapture();
    eng().Tick();
    EXPECT_EQ(Out()[0], 0.0f);
    EXPECT_EQ(AudioMixer::Current()->soundingCount(), 0);
}

TEST_F(AudioTest, TemplatesConfigureSourcesAndAutoPlayDecodedClips) {
    std::vector<int16_t> pcm(RATE / 10, 16384);  // 0.1 s
    engine::AssetBundleWriter w;
    w.Add("Assets/Res/sound/hum.wav", engine::AssetKind::AudioClip,
          engine::EncodeWav(pcm, 1, RATE));
    w.Add("Assets/Res/prefabs/sound/hum.prefab", engine::AssetKind::Template,
          R"({"name": "hum", "components": [{"type": "AudioSource", "fields":
              {"clip": "Assets/Res/sound/hum.wav", "loop": true, "volume": 0.5, "autoPlay": true}}]})");
    engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile(WriteBundle("sound", w));
    ASSERT_NE(bundle, nullptr);
    auto* tpl =
        bundle->LoadAsset<engine::GameObjectTemplate>("Assets/Res/prefabs/sound/hum.prefab");
    ASSERT_NE(tpl, nullptr);
    engine::GameObject* copy = engine::Instantiate(*tpl);
    AudioSource* src = copy->GetComponent<AudioSource>();
    ASSERT_NE(src, nullptr);
    ASSERT_NE(src->getClip(), nullptr);
    EXPECT_EQ(src->getClip()->pcm().size(), pcm.size()) << "decoded when the bundle loaded it";
    EXPECT_TRUE(src->loop);
    EXPECT_TRUE(src->isPlaying()) << "autoPlay";
    eng().RunFrames(10);
    EXPECT_TRUE(src->isPlaying()) << "loops";
    EXPECT_FLOAT_EQ(Out()[0], 0.25f);
}

}  // namespace
