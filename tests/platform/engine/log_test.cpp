// Engine log: levels, stack traces, and which listeners see which thread's messages.
#include "platform/engine/log.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace keel::engine;

TEST(Log, ErrorsAndExceptionsCarryStackTraces) {
    Log::SetMainThread();
    Log::SetStderr(false);
    std::vector<std::pair<LogType, bool>> seen;
    int id = Log::AddMainThreadListener([&](std::string_view, std::string_view st, LogType t) {
        seen.emplace_back(t, !st.empty());
    });
    Log::Error("e");
    Log::Warning("w");
    Log::Info("l");
    Log::Exception("x");
    Log::RemoveListener(id);
    Log::SetStderr(true);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::make_pair(LogType::Error, true));
    EXPECT_EQ(seen[1], std::make_pair(LogType::Warning, false));
    EXPECT_EQ(seen[2], std::make_pair(LogType::Log, false));
    EXPECT_EQ(seen[3], std::make_pair(LogType::Exception, true));
}

TEST(Log, WorkerThreadMessagesReachOnlyTheAnyThreadEvent) {
    Log::SetMainThread();
    Log::SetStderr(false);
    std::vector<std::string> mainSeen;
    std::mutex m;
    std::vector<std::pair<std::string, bool>> anySeen;  // text, raised on the logging thread
    int a = Log::AddMainThreadListener(
        [&](std::string_view text, std::string_view, LogType) { mainSeen.emplace_back(text); });
    std::thread::id worker;
    int b = Log::AddThreadedListener([&](std::string_view text, std::string_view, LogType) {
        std::lock_guard lock(m);
        anySeen.emplace_back(std::string(text), std::this_thread::get_id() != std::thread::id());
    });
    std::thread t([&] {
        worker = std::this_thread::get_id();
        Log::Info("from worker");
    });
    t.join();
    Log::Info("from main");
    Log::RemoveListener(a);
    Log::RemoveListener(b);
    Log::SetStderr(true);
    EXPECT_EQ(mainSeen, std::vector<std::string>{"from main"});
    ASSERT_EQ(anySeen.size(), 2u);
    EXPECT_EQ(anySeen[0].first, "from worker");
}

TEST(Log, ListenerLoggingItselfDoesNotRecurseForever) {
    Log::SetMainThread();
    Log::SetStderr(false);
    int calls = 0;
    int id = Log::AddMainThreadListener([&](std::string_view, std::string_view, LogType) {
        ++calls;
        Log::Info("again");
    });
    Log::Info("first");
    Log::RemoveListener(id);
    Log::SetStderr(true);
    EXPECT_LT(calls, 10);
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
