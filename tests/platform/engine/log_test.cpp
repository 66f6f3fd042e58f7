// Engine log: levels, stack traces, and which listeners see which thread's messages.
#include "platform/engine/log.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace keel::engine;

TEST(Log, ErrorsAndExceptionsCarryStackTraces) {
    Log::SetMainThread();
    std::vector<std::pair<LogType, bool>> seen;
    int id = Log::AddMainThreadListener([&](std::string_view, std::string_view st, LogType t) {
        seen.emplace_back(t, !st.empty());
    });
    Log::Error("e");
    Log::Warning("w");
    Log::Info("l");
    Log::Exception("x");
    Log::RemoveListener(id);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::make_pair(LogType::Error, true));
    EXPECT_EQ(seen[1], std::make_pair(LogType::Warning, false));
    EXPECT_EQ(seen[2], std::make_pair(LogType::Log, false));
    EXPECT_EQ(seen[3], std::make_pair(LogType::Exception, true));
    EXPECT_EQ(static_cast<int>(LogType::Assert), 1);
}

TEST(Log, ThrowingListenerNeitherEscapesWriteNorStopsOthers) {
    Log::SetMainThread();
    Log::SetStderr(false);
    int thrower = Log::AddMainThreadListener(
        [](std::string_view, std::string_view, LogType) { throw std::runtime_error("disk full"); });
    std::vector<std::string> seen;
    int watcher = Log::AddMainThreadListener(
        [&](std::string_view m, std::string_view, LogType) { seen.emplace_back(m); });
    EXPECT_NO_THROW(Log::Info("first"));
    EXPECT_NO_THROW(Log::Error("second"));
    Log::RemoveListener(thrower);
    Log::RemoveListener(watcher);
    Log::SetStderr(true);
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
}
