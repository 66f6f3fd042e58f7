// KEEL_FAIL_IF: the failure is logged as written, with the check's file and line opening the
// stack trace, and the function returns the given result; a passing check costs no message.
#include "shell/base/fail_if.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using keel::engine::Log;
using keel::engine::LogType;

namespace {

struct Entry {
    std::string message, trace;
    LogType type;
};

int g_checkLine = 0;
int Checked(bool fail, int* built) {
    g_checkLine = __LINE__ + 1;
    KEEL_FAIL_IF(fail, -1, (++*built, "no " + std::string("value")));
    return 1;
}

}  // namespace

TEST(FailIf, LogsTheMessageWithItsLocationAndReturnsTheResult) {
    std::vector<Entry> entries;
    Log::SetStderr(false);
    int id = Log::AddThreadedListener([&](std::string_view m, std::string_view st, LogType t) {
        entries.push_back({std::string(m), std::string(st), t});
    });
    int built = 0;
    EXPECT_EQ(Checked(false, &built), 1);
    EXPECT_EQ(built, 0);
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(Checked(true, &built), -1);
    Log::RemoveListener(id);
    Log::SetStderr(true);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, LogType::Error);
    EXPECT_EQ(entries[0].message, "no value");
    EXPECT_TRUE(entries[0].trace.starts_with(std::string(__FILE__) + ":" + std::to_string(g_checkLine) + "\n"))
        << entries[0].trace;
}
