#pragma once
// Test fixture for bundles: an engine, a fresh temporary folder, and makers of real bundle
// files and entry bytes (PNG, WAV).

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/engine/asset_bundle.h"
#include "platform/engine/asset_bundle_writer.h"
#include "platform/engine/audio_decode.h"
#include "tests/platform/engine/engine_fixture.h"

namespace keel::testing {

// A PNG of w x h pixels, each pixel's red channel its x.
inline std::string MakePng(int w, int h) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<unsigned char>(x);
            p[1] = static_cast<unsigned char>(y);
            p[2] = 0;
            p[3] = 255;
        }
    std::string out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size);
        },
        &out, w, h, 4, px.data(), w * 4);
    return out;
}

// A 16-bit PCM WAV with frames silent frames.
inline std::string MakeWav(int rate, int channels, int frames) {
    return engine::EncodeWav(std::vector<int16_t>(static_cast<size_t>(frames) * channels, 0),
                             channels, rate);
}

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class BundleTest : public EngineTest {
protected:
    BundleTest() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "keel_bundles_XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data());
    }
    ~BundleTest() override { std::filesystem::remove_all(m_dir); }

    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }

    // Writes the entries as bundle file name; returns its path.
    std::string WriteBundle(const std::string& name, const engine::AssetBundleWriter& w) {
        std::string error;
        EXPECT_TRUE(w.Write(PathOf(name), &error)) << error;
        return PathOf(name);
    }

    // Ticks until done() (worker threads finish in real time), at most a few seconds.
    template <class F>
    void TickUntil(F done) {
        ASSERT_TRUE(RunUntil(done));
    }


private:
    std::filesystem::path m_dir;
};

}  // namespace keel::testing
