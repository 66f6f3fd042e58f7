// Util's scramblers: the XOR with the key from the package settings, the end swap, the cipher
// entry points that pass data through, and the key's absence.
#include "shell/update/scramblers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/engine/application.h"
#include "platform/engine/log.h"

using keel::engine::Application;
using keel::engine::Log;
using keel::shell::UtilScramblers;
using Bytes = std::vector<uint8_t>;

namespace {

const std::string KEY = "t3s.k9-m2xq";  // 11 bytes

Bytes Iota(std::size_t n) {
    Bytes b(n);
    std::iota(b.begin(), b.end(), uint8_t{0});
    return b;
}

Bytes Random(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b) v = static_cast<uint8_t>(rng());
    return b;
}

// A package folder whose settings.json holds `settings`; the scrambler settings are read again
// from it.
class ScramblerKey : public ::testing::Test {
protected:
    void SetUp() override {
        m_Saved = Application::PackageFolder();
        Log::SetStderr(false);  // the missing-key cases log errors on purpose
        m_Dir = std::filesystem::path(::testing::TempDir()) /
                ("scramblers_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Dir);
        Application::SetPackageFolder(m_Dir.string());
        m_Listener = Log::AddThreadedListener(
            [this](std::string_view m, std::string_view, keel::engine::LogType) { m_Logged += m; });
        UseSettings(R"({"scramblerKey": ")" + KEY + R"("})");
    }
    void TearDown() override {
        Log::RemoveListener(m_Listener);
        Application::SetPackageFolder(m_Saved);
        Application::ResetForTests();
        std::filesystem::remove_all(m_Dir);
        UtilScramblers::ReloadSettingsForTests();
        Log::SetStderr(true);
    }

    void UseSettings(const std::string& json) {
        std::ofstream(m_Dir / "settings.json", std::ios::binary) << json;
        m_Logged.clear();
        UtilScramblers::ReloadSettingsForTests();
    }

    std::filesystem::path m_Dir;
    std::string m_Saved;
    std::string m_Logged;
    int m_Listener = 0;
};

}  // namespace

TEST_F(ScramblerKey, KeyComesFromTheSettingsAndSeedsLuaInfo) {
    EXPECT_EQ(UtilScramblers::exorKeys(), Bytes(KEY.begin(), KEY.end()));
    EXPECT_EQ(UtilScramblers::luaInfo(), KEY);
    UtilScramblers::luaInfo() = "changed by a script";
    EXPECT_EQ(UtilScramblers::exorKeys(), Bytes(KEY.begin(), KEY.end()));
    EXPECT_EQ(m_Logged, "");
}

TEST_F(ScramblerKey, XorCombinesEachByteWithTheRepeatingKey) {
    // Zeros show the key itself: bytes 0-10 are the key, byte 11 uses the key's first byte.
    Bytes zeros(23, 0);
    UtilScramblers::EncryptAndDecryptBytes(zeros);
    const std::string expected = KEY + KEY + KEY[0];
    EXPECT_EQ(zeros, Bytes(expected.begin(), expected.end()));
    // By hand: 'A' ^ 't' = 0x41 ^ 0x74, 0x00 ^ '3' = 0x33, 0xFF ^ 's' = 0xFF ^ 0x73.
    Bytes data = {0x41, 0x00, 0xFF};
    const std::span<uint8_t> result = UtilScramblers::EncryptAndDecryptBytes(data);
    EXPECT_EQ(result.data(), data.data()) << "changed in place";
    EXPECT_EQ(data, (Bytes{0x35, 0x33, 0x8C}));
}

TEST_F(ScramblerKey, XorTwiceRestoresAnyBuffer) {
    for (std::size_t n : {0u, 1u, 10u, 11u, 12u, 1000u}) {
        SCOPED_TRACE(n);
        const Bytes original = Random(n, static_cast<unsigned>(n));
        Bytes data = original;
        UtilScramblers::EncryptAndDecryptBytes(data);
        if (n > 0) {
            EXPECT_NE(data, original);
        }
        UtilScramblers::EncryptAndDecryptBytes(data);
        EXPECT_EQ(data, original);
    }
}

TEST_F(ScramblerKey, KeyOfAnotherLengthRepeatsAtItsOwnLength) {
    UseSettings(R"({"scramblerKey": "abc", "other": 1})");
    Bytes zeros(7, 0);
    UtilScramblers::EncryptAndDecryptBytes(zeros);
    EXPECT_EQ(zeros, (Bytes{'a', 'b', 'c', 'a', 'b', 'c', 'a'}));
}

TEST_F(ScramblerKey, WithoutAKeyXorFailsAndSaysWhy) {
    struct Case {
        const char* name;
        std::string settings;  // empty: no settings.json at all
        const char* logged;
    };
    const Case cases[] = {
        {"no settings file", "", "settings.json has no \"scramblerKey\""},
        {"no member", R"({"other": "x"})", "settings.json has no \"scramblerKey\""},
        {"empty key", R"({"scramblerKey": ""})", "settings.json has no \"scramblerKey\""},
        {"not a text", R"({"scramblerKey": 42})", "\"scramblerKey\" is not a text"},
        {"not JSON", "{oops", "not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.settings.empty()) {
            std::filesystem::remove(m_Dir / "settings.json");
            m_Logged.clear();
            UtilScramblers::ReloadSettingsForTests();
        } else {
            UseSettings(c.settings);
        }
        EXPECT_NE(m_Logged.find(c.logged), std::string::npos) << m_Logged;
        EXPECT_TRUE(UtilScramblers::exorKeys().empty());
        EXPECT_EQ(UtilScramblers::luaInfo(), "");
        Bytes empty;
        EXPECT_NO_THROW(UtilScramblers::EncryptAndDecryptBytes(empty));
        Bytes data = {1, 2, 3};
        try {
            UtilScramblers::EncryptAndDecryptBytes(data);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Util.EncryptAndDecryptBytes: no scrambler key configured");
        }
        EXPECT_EQ(data, (Bytes{1, 2, 3}));
    }
}

TEST(UtilScramblers, EndSwapLeavesShortBuffersAlone) {
    for (std::size_t n : {0u, 1u, 2u, 31u, 32u}) {
        SCOPED_TRACE(n);
        Bytes data = Iota(n);
        UtilScramblers::EncryptBytes(data);
        EXPECT_EQ(data, Iota(n));
    }
}

TEST(UtilScramblers, EndSwapMirrorsTheFirstAndLastSixteenBytes) {
    Bytes data = Iota(33);
    const std::span<uint8_t> result = UtilScramblers::EncryptBytes(data);
    EXPECT_EQ(result.data(), data.data()) << "changed in place";
    EXPECT_EQ(data[0], 32);
    EXPECT_EQ(data[32], 0);
    EXPECT_EQ(data[15], 17);
    EXPECT_EQ(data[17], 15);
    EXPECT_EQ(data[16], 16);

    Bytes longer = Iota(40);
    UtilScramblers::EncryptBytes(longer);
    for (std::size_t i = 0; i < 40; ++i) {
        const std::size_t from = i < 16 ? 39 - i : (i >= 24 ? 39 - i : i);
        EXPECT_EQ(longer[i], from) << "byte " << i;
    }
}

TEST(UtilScramblers, EndSwapIsItsOwnInverse) {
    for (std::size_t n : {33u, 64u, 1000u}) {
        SCOPED_TRACE(n);
        const Bytes original = Random(n, 7);
        Bytes data = original;
        UtilScramblers::EncryptBytes(data);
        Bytes viaDecrypt = data;
        UtilScramblers::DecryptBytes(viaDecrypt);
        EXPECT_EQ(viaDecrypt, original);
        UtilScramblers::EncryptBytes(data);
        EXPECT_EQ(data, original);
    }
}

TEST(UtilScramblers, CipherEntryPointsReturnTheirInput) {
    const Bytes data = Random(50, 3);
    const Bytes key = {1, 2, 3};
    std::span<const uint8_t> out = UtilScramblers::Encrypt(data, key);
    EXPECT_EQ(out.data(), data.data());
    EXPECT_EQ(out.size(), data.size());
    out = UtilScramblers::Decrypt(data, Bytes{});
    EXPECT_EQ(out.data(), data.data());
    EXPECT_EQ(Bytes(out.begin(), out.end()), data);

    const std::vector<uint32_t> words = {0xDEADBEEF, 0, 7};
    const std::vector<uint32_t> k = {1, 2, 3, 4};
    EXPECT_EQ(UtilScramblers::Encrypt(words, k).data(), words.data());
    EXPECT_EQ(UtilScramblers::Decrypt(words, k).data(), words.data());
    EXPECT_EQ(words, (std::vector<uint32_t>{0xDEADBEEF, 0, 7}));
}

TEST(UtilScramblers, ExitGameAsksTheApplicationToQuit) {
    Application::ResetForTests();
    UtilScramblers::exitGame();
    EXPECT_TRUE(Application::QuitRequested());
    Application::ResetForTests();
}
