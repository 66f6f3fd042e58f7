// The demo's windows as `keel run` draws them headless, against the reference pictures in
// tests/e2e/snapshots/reference/. A pixel differs when a channel is off by more than
// CHANNEL_TOLERANCE (antialiasing and rounding stay below it); a picture matches while at most
// DIFFERING_SHARE of its pixels differ. On a mismatch the test writes NAME-actual.png and
// NAME-diff.png (differing pixels in red over the dimmed picture) beside its output and names
// them. Regenerate the references after a change to how the demo looks:
//   cmake --build --preset asan --target update_snapshot_references
// (runs this test with KEEL_UPDATE_SNAPSHOTS=1: it copies the new pictures over the references
// and over docs/demo-login.png).
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace keel::testing {
namespace {

namespace fs = std::filesystem;

constexpr int CHANNEL_TOLERANCE = 40;
constexpr double DIFFERING_SHARE = 0.002;

struct Picture {
    int width = 0, height = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> rgba{nullptr, stbi_image_free};
};

Picture Load(const fs::path& file) {
    Picture p;
    int channels = 0;
    p.rgba.reset(stbi_load(file.c_str(), &p.width, &p.height, &channels, 4));
    return p;
}

// The pixels of a and b that differ by more than the tolerance in some channel, as a picture:
// those in red, the others dimmed from a.
int Compare(const Picture& a, const Picture& b, std::vector<uint8_t>* diff) {
    const size_t n = static_cast<size_t>(a.width) * a.height;
    diff->assign(n * 4, 255);
    int differing = 0;
    for (size_t i = 0; i < n; ++i) {
        const stbi_uc* p = a.rgba.get() + i * 4;
        const stbi_uc* q = b.rgba.get() + i * 4;
        bool differs = false;
        for (int c = 0; c < 4; ++c) differs = differs || std::abs(p[c] - q[c]) > CHANNEL_TOLERANCE;
        differing += differs;
        uint8_t* d = &(*diff)[i * 4];
        for (int c = 0; c < 3; ++c) d[c] = differs ? (c == 0 ? 255 : 0) : static_cast<uint8_t>(p[c] / 4);
    }
    return differing;
}

class DemoSnapshot : public ::testing::Test {
protected:
    void SetUp() override {
        out = fs::path(KEEL_BINARY_DIR) / "demo_snapshots";
        fs::remove_all(out);
        fs::create_directories(out);
        // The default demo run on the manual clock: its timeline snapshots the login and list
        // windows into the data folder.
        const std::string command = std::string("\"") + KEEL_EXECUTABLE + "\" run --data \"" +
                                    (out / "data").string() + "\" --fixed-dt 0.02 > \"" +
                                    (out / "run.txt").string() + "\" 2>&1";
        status = std::system(command.c_str());
    }
    std::string RunLog() const {
        std::ifstream in(out / "run.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Check(const std::string& name) {
        ASSERT_EQ(status, 0) << RunLog();
        const fs::path actualFile = out / "data" / name;
        const fs::path referenceFile = fs::path(KEEL_SOURCE_DIR) / "tests/e2e/snapshots/reference" / name;
        Picture actual = Load(actualFile);
        ASSERT_TRUE(actual.rgba) << "no snapshot " << actualFile << "\n" << RunLog();
        EXPECT_NE(RunLog().find("snapshot: " + actualFile.string()), std::string::npos)
            << "the run does not name " << actualFile;
        if (std::getenv("KEEL_UPDATE_SNAPSHOTS")) {
            fs::copy_file(actualFile, referenceFile, fs::copy_options::overwrite_existing);
            if (name == "login.png")
                fs::copy_file(actualFile, fs::path(KEEL_SOURCE_DIR) / "docs/demo-login.png",
                              fs::copy_options::overwrite_existing);
            std::cout << "updated " << referenceFile << "\n";
            return;
        }
        Picture reference = Load(referenceFile);
        ASSERT_TRUE(reference.rgba) << "no reference picture " << referenceFile;
        ASSERT_EQ(actual.width, reference.width);
        ASSERT_EQ(actual.height, reference.height);
        std::vector<uint8_t> diff;
        const int differing = Compare(actual, reference, &diff);
        const int allowed = static_cast<int>(DIFFERING_SHARE * actual.width * actual.height);
        if (differing <= allowed) return;
        const std::string stem = fs::path(name).stem().string();
        const fs::path actualCopy = out / (stem + "-actual.png"), diffFile = out / (stem + "-diff.png");
        fs::copy_file(actualFile, actualCopy, fs::copy_options::overwrite_existing);
        stbi_write_png(diffFile.c_str(), actual.width, actual.height, 4, diff.data(), actual.width * 4);
        ADD_FAILURE() << name << ": " << differing << " pixels differ (at most " << allowed
                      << "); see " << actualCopy << " and " << diffFile;
    }
    fs::path out;
    int status = -1;
};

// One run draws both windows (the run is what takes the time).
TEST_F(DemoSnapshot, LoginAndListWindowsLookAsTheirReferences) {
    Check("login.png");
    Check("list.png");
}

}  // namespace
}  // namespace keel::testing
