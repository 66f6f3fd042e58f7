#pragma once
// Test fixture for video: an engine on a manual clock of 0.02 s per frame (two frames per picture
// of a 25 fps clip), a fresh temporary folder, and pattern clips of a known size, rate and length
// written into it, and how far two pictures are apart.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/video/pattern_clip.h"
#include "tests/platform/engine/engine_fixture.h"

namespace keel::testing {

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Mean absolute difference of the colour channels of two RGBA pictures of one size.
inline double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    EXPECT_EQ(a.size(), b.size());
    double sum = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (i % 4 != 3) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / static_cast<double>(a.size() / 4 * 3);
}

// 96 x 54 pixels, 25 frames a second, 20 frames: 0.8 s.
inline constexpr video::PatternClipShape SMALL_CLIP{96, 54, 25, 20};

class VideoTest : public EngineTest {
protected:
    VideoTest() : EngineTest(0.02) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "keel_video_XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data());
    }
    ~VideoTest() override { std::filesystem::remove_all(m_dir); }

    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }

    // Writes a pattern clip as name; returns its path.
    std::string WriteClip(const std::string& name,
                          const video::PatternClipShape& shape = SMALL_CLIP) {
        std::string error;
        EXPECT_TRUE(video::WritePatternClip(PathOf(name), shape, &error)) << error;
        return PathOf(name);
    }

private:
    std::filesystem::path m_dir;
};

}  // namespace keel::testing
