// GameLogger and DebugUtil: the switches, the colour variants, Assert, and the log file written
// on the main thread (name, format, failed writes, worker-thread messages).
#include "shell/boot/game_logger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "shell/boot/debug_util.h"

namespace fs = std::filesystem;
using keel::engine::Application;
using keel::engine::Log;
using keel::engine::LogType;
using keel::shell::DebugUtil;
using keel::shell::GameLogger;

namespace {

std::tm LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Entry {
    std::string text;
    std::string trace;
    LogType type;
};

// A private writable folder, a fixed clock (13:05:09 on 2 March 2024) and a record of what the
// engine log received.
class GameLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetMainThread();
        Log::SetStderr(false);
        m_dir = fs::temp_directory_path() /
                ("keel_game_logger_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        Application::SetWritableFolder(m_dir.string());
        GameLogger::SetClockForTests([] { return LocalTime(2024, 3, 2, 13, 5, 9); });
        m_listener = Log::AddMainThreadListener(
            [this](std::string_view m, std::string_view st, LogType t) {
                m_seen.push_back({std::string(m), std::string(st), t});
            });
    }
    void TearDown() override {
        GameLogger::ResetForTests();
        Log::RemoveListener(m_listener);
        Log::SetStderr(true);
        fs::remove_all(m_dir);
    }
    fs::path LogFile(const char* stamp) const {
        return m_dir / "gamelog" / (std::string("output_") + stamp + ".txt");
    }

    fs::path m_dir;
    int m_listener = 0;
    std::vector<Entry> m_seen;
};

}  // namespace

TEST(GameLogger, LogStampUsesTheTwelveHourClock) {
    struct Case {
        std::tm time;
        const char* stamp;
    };
    const Case cases[] = {
        {LocalTime(2024, 3, 2, 13, 5, 9), "20240302010509"},
        {LocalTime(2024, 3, 2, 1, 5, 9), "20240302010509"},
        {LocalTime(2024, 3, 2, 0, 30, 0), "20240302123000"},
        {LocalTime(2024, 3, 2, 12, 0, 0), "20240302120000"},
        {LocalTime(999, 12, 31, 23, 59, 59), "09991231115959"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        EXPECT_EQ(GameLogger::FormatLogStamp(c.time), c.stamp);
    }
}

TEST_F(GameLoggerTest, InitNamesTheFileAfterItsStartAndCreatesItOnTheFirstMessage) {
    GameLogger::Init();
    EXPECT_EQ(GameLogger::s_logFileSavePath,
              m_dir.string() + "/gamelog//output_20240302010509.txt");
    EXPECT_TRUE(fs::is_directory(m_dir / "gamelog"));
    EXPECT_FALSE(fs::exists(LogFile("20240302010509")));
    Log::Info("hello");
    EXPECT_EQ(ReadFile(LogFile("20240302010509")), "hello\n\n");

    // A second Init starts a new file and a second writer: each message twice, to the new file.
    GameLogger::SetClockForTests([] { return LocalTime(2024, 3, 2, 13, 5, 10); });
    GameLogger::Init();
    Log::Info("again");
    EXPECT_EQ(ReadFile(LogFile("20240302010510")), "again\n\nagain\n\n");
    EXPECT_EQ(ReadFile(LogFile("20240302010509")), "hello\n\n");
}

TEST_F(GameLoggerTest, EachSwitchSilencesOnlyItsOwnOperations) {
    enum Gate { Debug, Warning, Error };
    struct Op {
        const char* name;
        std::function<void()> call;
        Gate gate;
        LogType type;
    };
    const Op ops[] = {
        {"Log", [] { GameLogger::Log("msg"); }, Debug, LogType::Log},
        {"LogFormat", [] { GameLogger::LogFormat("{0}{1}", "ms", 'g'); }, Debug, LogType::Log},
        {"LogWithColor", [] { GameLogger::LogWithColor("msg", "blue"); }, Debug, LogType::Log},
        {"LogRed", [] { GameLogger::LogRed("msg"); }, Debug, LogType::Log},
        {"LogGreen", [] { GameLogger::LogGreen("msg"); }, Debug, LogType::Log},
        {"LogYellow", [] { GameLogger::LogYellow("msg"); }, Debug, LogType::Log},
        {"LogCyan", [] { GameLogger::LogCyan("msg"); }, Debug, LogType::Log},
        {"LogFormatWithColor", [] { GameLogger::LogFormatWithColor("m{0}", "red", "sg"); }, Debug,
         LogType::Log},
        {"LogWarning", [] { GameLogger::LogWarning("msg"); }, Warning, LogType::Warning},
        {"LogError", [] { GameLogger::LogError("msg"); }, Error, LogType::Error},
        {"Assert", [] { EXPECT_FALSE(GameLogger::Assert(false, "msg")); }, Error, LogType::Error},
    };
    std::atomic<bool>* switches[] = {&GameLogger::s_debugLogEnable,
                                     &GameLogger::s_warningLogEnable,
                                     &GameLogger::s_errorLogEnable};
    for (int off = -1; off < 3; ++off) {  // -1: every switch on
        for (int s = 0; s < 3; ++s) *switches[s] = s != off;
        for (const Op& op : ops) {
            SCOPED_TRACE(std::string(op.name) + " with switch " + std::to_string(off) + " off");
            m_seen.clear();
            op.call();
            if (op.gate == off) {
                EXPECT_TRUE(m_seen.empty());
            } else {
                ASSERT_EQ(m_seen.size(), 1u);
                EXPECT_EQ(m_seen[0].text, "msg");  // plain text: no colour markup
                EXPECT_EQ(m_seen[0].type, op.type);
            }
        }
    }
}

TEST_F(GameLoggerTest, MalformedFormatLogsItsErrorAndNoLine) {
    GameLogger::LogFormat("{1} of {0}", 3);
    GameLogger::LogFormatWithColor("{0", "red", 3);
    ASSERT_EQ(m_seen.size(), 2u);
    EXPECT_EQ(m_seen[0].type, LogType::Error);
    EXPECT_EQ(m_seen[1].type, LogType::Error);
    // A well-formed format whose text is empty still logs its (empty) line.
    m_seen.clear();
    GameLogger::LogFormat("{0}", "");
    ASSERT_EQ(m_seen.size(), 1u);
    EXPECT_EQ(m_seen[0].type, LogType::Log);
    EXPECT_EQ(m_seen[0].text, "");
}

TEST_F(GameLoggerTest, AssertLogsOnlyWhenTheConditionFails) {
    EXPECT_TRUE(GameLogger::Assert(true, "fine"));
    EXPECT_TRUE(m_seen.empty());
}

TEST_F(GameLoggerTest, FormatsNumbersAndForwardsDebugUtilRegardlessOfSwitches) {
    GameLogger::LogFormat("{0:D3} took {1:F1} ms", 7, 2.25);
    GameLogger::s_debugLogEnable = false;
    GameLogger::s_warningLogEnable = false;
    GameLogger::s_errorLogEnable = false;
    DebugUtil::Log(42);
    DebugUtil::LogWarning(1.5);
    DebugUtil::LogError(std::string("broken"));
    ASSERT_EQ(m_seen.size(), 4u);
    EXPECT_EQ(m_seen[0].text, "007 took 2.3 ms");
    EXPECT_EQ(m_seen[1].text, "42");
    EXPECT_EQ(m_seen[1].type, LogType::Log);
    EXPECT_EQ(m_seen[2].text, "1.5");
    EXPECT_EQ(m_seen[2].type, LogType::Warning);
    EXPECT_EQ(m_seen[3].text, "broken");
    EXPECT_EQ(m_seen[3].type, LogType::Error);
}

TEST_F(GameLoggerTest, FileCarriesStackTracesForErrorsAndExceptionsOnly) {
    GameLogger::Init();
    Log::Info("plain");
    GameLogger::LogWarning("careful");
    GameLogger::LogError("broken");
    Log::Write(LogType::Assert, "asserted");
    Log::Exception("thrown");
    ASSERT_EQ(m_seen.size(), 5u);
    const std::string& errorTrace = m_seen[2].trace;
    const std::string& exceptionTrace = m_seen[4].trace;
    ASSERT_FALSE(errorTrace.empty());
    ASSERT_FALSE(exceptionTrace.empty());
    EXPECT_EQ(ReadFile(LogFile("20240302010509")),
              "plain\n\n"
              "careful\n\n"
              "broken\n" + errorTrace + "\n\n"
              "asserted\n\n"
              "thrown\n" + exceptionTrace + "\n\n");
}

TEST_F(GameLoggerTest, FailedWriteKeepsTheTextForTheNextSuccessfulOne) {
    GameLogger::Init();
    fs::remove_all(m_dir / "gamelog");  // the file can no longer be opened

    EXPECT_THROW(GameLogger::OnLogCallBack("lost?", "", LogType::Log), std::system_error);
    EXPECT_EQ(GameLogger::s_logStr, "lost?\n");
    EXPECT_NO_THROW(GameLogger::OnLogCallBack("again", "", LogType::Log));  // reported once
    GameLogger::s_logStr = "lost?\n";
    EXPECT_NO_THROW(Log::Warning("still here"));  // the engine log survives the writer's failure
    EXPECT_EQ(GameLogger::s_logStr, "lost?\nstill here\n");

    fs::create_directories(m_dir / "gamelog");
    Log::Info("back");
    EXPECT_EQ(ReadFile(LogFile("20240302010509")), "lost?\nstill here\nback\n\n");
    EXPECT_EQ(GameLogger::s_logStr, "");
}

TEST_F(GameLoggerTest, AFullDiskWarnsOnceNotOnEveryLine) {
    GameLogger::Init();
    GameLogger::s_logFileSavePath = "/dev/full";  // every write fails with "no space left"
    Log::SetStderr(true);  // where listener failures are reported
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i) Log::Info("line " + std::to_string(i));
    std::string err = ::testing::internal::GetCapturedStderr();
    Log::SetStderr(false);
    size_t warnings = 0;
    for (size_t at = err.find("log listener failed"); at != std::string::npos;
         at = err.find("log listener failed", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 1u) << err;
    EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
}

TEST_F(GameLoggerTest, MessagesFromWorkerThreadsNeverReachTheFile) {
    GameLogger::Init();
    std::thread worker([] {
        DebugUtil::Log("from worker");
        GameLogger::LogError("worker error");
    });
    worker.join();
    Log::Info("from main");
    EXPECT_EQ(ReadFile(LogFile("20240302010509")), "from main\n\n");
}

TEST_F(GameLoggerTest, UncreatableFolderIsLoggedAndNothingIsSubscribed) {
    std::ofstream(m_dir / "gamelog") << "a file where the folder should be";
    GameLogger::Init();
    ASSERT_EQ(m_seen.size(), 1u);
    EXPECT_EQ(m_seen[0].type, LogType::Error);
    EXPECT_EQ(GameLogger::s_logFileSavePath, "");
    m_seen.clear();
    Log::Info("no writer");
    EXPECT_EQ(GameLogger::s_logStr, "");
}
