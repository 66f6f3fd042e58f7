// Preferences: values surviving a restart, one type per key, deletion, damaged files replaced.
#include "platform/engine/preferences.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/log.h"

namespace fs = std::filesystem;
using namespace keel::engine;

namespace {

// A private folder for the store and a record of the errors the engine log received.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetMainThread();
        Log::SetStderr(false);
        m_dir = fs::temp_directory_path() /
                ("keel_preferences_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_path = (m_dir / Preferences::FILE_NAME).string();
        m_listener = Log::AddMainThreadListener([this](std::string_view m, std::string_view, LogType t) {
            if (t == LogType::Error) m_errors.emplace_back(m);
        });
    }
    void TearDown() override {
        Preferences::Close();
        Log::RemoveListener(m_listener);
        Log::SetStderr(true);
        fs::remove_all(m_dir);
    }
    void Reopen() {
        Preferences::Close();
        ASSERT_TRUE(Preferences::Open(m_path));
    }

    fs::path m_dir;
    std::string m_path;
    int m_listener = 0;
    std::vector<std::string> m_errors;
};

}  // namespace

TEST_F(PreferencesTest, ValuesSurviveARestart) {
    ASSERT_TRUE(Preferences::Open(m_path));
    const std::string hostileKey = "x'); DROP TABLE prefs; --";
    const std::string binaryText("a\0b\xe4\xb8\xad", 5);
    Preferences::SetInt("xieyi", 1);
    Preferences::SetInt("min", INT32_MIN);
    Preferences::SetFloat("volume", 0.3f);
    Preferences::SetString("name", "");
    Preferences::SetString(hostileKey, binaryText);
    Preferences::SetInt("", 7);  // the empty key is a key like any other
    Preferences::SetInt("changed", 1);
    Preferences::SetInt("changed", 2);

    Reopen();
    EXPECT_EQ(Preferences::GetInt("xieyi"), 1);
    EXPECT_EQ(Preferences::GetInt("min"), INT32_MIN);
    EXPECT_EQ(Preferences::GetFloat("volume"), 0.3f);
    EXPECT_TRUE(Preferences::HasKey("name"));
    EXPECT_EQ(Preferences::GetString("name", "default"), "");
    EXPECT_EQ(Preferences::GetString(hostileKey), binaryText);
    EXPECT_EQ(Preferences::GetInt(""), 7);
    EXPECT_EQ(Preferences::GetInt("changed"), 2);
    EXPECT_FALSE(Preferences::HasKey("never set"));
    EXPECT_EQ(Preferences::GetInt("never set", 42), 42);
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(PreferencesTest, EachChangeIsOnDiskAtOnce) {
    ASSERT_TRUE(Preferences::Open(m_path));
    Preferences::SetInt("voice", 0);
    // A second connection sees the committed row while the store is still open.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'voice'", -1, &stmt,
                                 nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST_F(PreferencesTest, AKeyHoldsOneTypeAndOtherGetsGiveTheDefault) {
    ASSERT_TRUE(Preferences::Open(m_path));
    Preferences::SetInt("i", 3);
    Preferences::SetFloat("f", 2.5f);
    Preferences::SetString("s", "12");
    for (int pass = 0; pass < 2; ++pass) {  // in memory, then after a restart
        SCOPED_TRACE(pass == 0 ? "before restart" : "after restart");
        EXPECT_EQ(Preferences::GetInt("i", -1), 3);
        EXPECT_EQ(Preferences::GetFloat("i", -1.0f), -1.0f);
        EXPECT_EQ(Preferences::GetString("i", "d"), "d");
        EXPECT_EQ(Preferences::GetInt("f", -1), -1);
        EXPECT_EQ(Preferences::GetFloat("f", -1.0f), 2.5f);
        EXPECT_EQ(Preferences::GetString("f", "d"), "d");
        EXPECT_EQ(Preferences::GetInt("s", -1), -1);  // text "12" is not read as a number
        EXPECT_EQ(Preferences::GetFloat("s", -1.0f), -1.0f);
        EXPECT_EQ(Preferences::GetString("s", "d"), "12");
        Reopen();
    }
    // Setting another type replaces the value and its type.
    Preferences::SetFloat("i", 0.5f);
    Reopen();
    EXPECT_EQ(Preferences::GetInt("i", -1), -1);
    EXPECT_EQ(Preferences::GetFloat("i"), 0.5f);
}

TEST_F(PreferencesTest, DeleteKeyAndDeleteAllLast) {
    ASSERT_TRUE(Preferences::Open(m_path));
    Preferences::SetInt("a", 1);
    Preferences::SetInt("b", 2);
    Preferences::SetInt("c", 3);
    Preferences::DeleteKey("b");
    Preferences::DeleteKey("absent");
    EXPECT_FALSE(Preferences::HasKey("b"));
    Reopen();
    EXPECT_TRUE(Preferences::HasKey("a"));
    EXPECT_FALSE(Preferences::HasKey("b"));
    EXPECT_EQ(Preferences::GetInt("b", -1), -1);
    Preferences::DeleteAll();
    EXPECT_FALSE(Preferences::HasKey("a"));
    Reopen();
    EXPECT_FALSE(Preferences::HasKey("a"));
    EXPECT_FALSE(Preferences::HasKey("c"));
    Preferences::SetInt("after", 1);  // the store still works after DeleteAll
    Reopen();
    EXPECT_EQ(Preferences::GetInt("after"), 1);
}

TEST_F(PreferencesTest, DamagedFileIsReportedAndReplacedByAnEmptyStore) {
    // A sound store large enough to span many pages, to be cut in different places.
    ASSERT_TRUE(Preferences::Open(m_path));
    for (int i = 0; i < 300; ++i) Preferences::SetString("key" + std::to_string(i), std::string(200, 'v'));
    Preferences::Close();
    std::string sound;
    {
        std::ifstream in(m_path, std::ios::binary);
        sound.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(sound.size(), 20000u);

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"garbage", std::string(4096, '\x5a')},
        {"header cut", sound.substr(0, 60)},
        {"cut mid-file", sound.substr(0, sound.size() / 2 + 100)},
        {"pages overwritten", sound.substr(0, 4096) + std::string(sound.size() - 4096, '\xff')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(m_path, std::ios::binary | std::ios::trunc) << c.bytes;
        m_errors.clear();
        EXPECT_TRUE(Preferences::Open(m_path));
        ASSERT_EQ(m_errors.size(), 1u);
        EXPECT_NE(m_errors[0].find("damaged"), std::string::npos);
        EXPECT_NE(m_errors[0].find(m_path), std::string::npos);
        EXPECT_FALSE(Preferences::HasKey("key0"));
        Preferences::SetInt("fresh", 1);
        Reopen();
        EXPECT_EQ(Preferences::GetInt("fresh"), 1);
        EXPECT_EQ(m_errors.size(), 1u);
    }
    // Each damaged file is kept beside the ones before it, none over another.
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string aside = m_path + ".damaged" + (i == 0 ? "" : "." + std::to_string(i + 1));
        std::ifstream in(aside, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), cases[i].bytes) << aside;
    }
}

TEST_F(PreferencesTest, AStoreThatCannotBeOpenedKeepsValuesInMemory) {
    EXPECT_FALSE(Preferences::Open((m_dir / "missing folder" / "prefs.sqlite").string()));
    EXPECT_EQ(m_errors.size(), 1u);
    EXPECT_FALSE(Preferences::IsOpen());
    Preferences::SetInt("voice", 1);
    EXPECT_EQ(Preferences::GetInt("voice"), 1);
    Preferences::Close();
    EXPECT_FALSE(Preferences::HasKey("voice"));
}
