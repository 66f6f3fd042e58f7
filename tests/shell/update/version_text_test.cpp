// Version texts and the three-way comparison that picks what the update flow does.
#include "shell/update/version_text.h"

#include <gtest/gtest.h>

namespace keel::shell {
namespace {

TEST(ParseVersion, FirstTwoIntegerFields) {
    EXPECT_EQ(ParseVersion("1.5\n")->value(), 10005);
    EXPECT_EQ(ParseVersion(" +1 . 12 .7.x")->value(), 10012);
    EXPECT_EQ(ParseVersion("-1.0")->major, -1);
    EXPECT_EQ(ParseVersion("1.10000")->value(), ParseVersion("2.0")->value());
    for (const char* bad : {"", "1", "1.", ".5", "a.b", "1.5x", "+-1.0", "99999999999.0"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseVersion(bad).has_value());
    }
}

TEST(CompareVersions, Cases) {
    struct Case {
        const char *server, *local, *package;
        UpdateDecision decision;
    };
    const Case cases[] = {
        {"1.5", "1.5", "1.0", UpdateDecision::UpToDate},
        {"1.6", "1.5", "1.0", UpdateDecision::Download},
        {"2.0", "1.5", "1.0", UpdateDecision::NewPackage},
        {"1.5", "0.0", "1.5", UpdateDecision::CopyPackage},
        {"1.7", "0.0", "1.5", UpdateDecision::Download},
        {"2.1", "0.0", "1.5", UpdateDecision::NewPackage},
        {"1.6", "1.5", "1.8", UpdateDecision::CopyPackage},
        {"2.0", "1.9", "1.0", UpdateDecision::NewPackage},
        {"1.12", "1.3", "1.0", UpdateDecision::Download},
        {"1.4", "1.5", "1.0", UpdateDecision::UpToDate},  // an older server set is never applied
        {"1.5\n", "1.5", "1.0", UpdateDecision::UpToDate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " " + c.local + " " + c.package);
        EXPECT_EQ(CompareVersions(*ParseVersion(c.server), *ParseVersion(c.local),
                                  *ParseVersion(c.package)),
                  c.decision);
    }
}

}  // namespace
}  // namespace keel::shell
