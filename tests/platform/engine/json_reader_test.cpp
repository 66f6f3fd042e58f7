// ReadJson: documents as the library reads them, errors with line and column, the nesting limit.
#include "platform/engine/json_reader.h"

#include <gtest/gtest.h>

namespace keel::engine {
namespace {

TEST(ReadJson, ReadsWhatTheLibraryReads) {
    const char* texts[] = {
        R"({"a": [1, -2, 3.5, "x", null, true, false], "b": {"c": {}}, "d": []})",
        R"([{"k": 1, "k": 2}])",  // the last of repeated keys wins
        "\"\\u00e9\"", "12345678901234567890", " 0 ",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::string error;
        std::optional<nlohmann::json> j = ReadJson(text, &error);
        ASSERT_TRUE(j) << error;
        EXPECT_EQ(*j, nlohmann::json::parse(text));
    }
}

TEST(ReadJson, SyntaxErrorsNameLineAndColumn) {
    struct Case {
        const char* text;
        const char* error;  // the start of it
    };
    const Case cases[] = {
        {"{\n  \"a\": [1,,2]\n}", "line 2, column 11: syntax error while parsing value"},
        {"", "line 1, column 1: syntax error while parsing value"},
        {"{} x", "line 1, column 4: syntax error while parsing value"},
        {"[1, 2", "line 1, column 6: syntax error while parsing array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(ReadJson(c.text, &error));
        EXPECT_TRUE(error.starts_with(c.error)) << error;
    }
}

TEST(ReadJson, NestingDeeperThanTheLimitIsRefused) {
    auto nested = [](size_t levels) {
        std::string text;
        for (size_t i = 0; i < levels; ++i) text += i % 2 ? "{\"k\": " : "[";
        text += "0";
        for (size_t i = levels; i-- > 0;) text += i % 2 ? "}" : "]";
        return text;
    };
    std::string error;
    EXPECT_TRUE(ReadJson(nested(JSON_MAX_DEPTH), &error)) << error;
    EXPECT_FALSE(ReadJson(nested(JSON_MAX_DEPTH + 1), &error));
    EXPECT_EQ(error, "nested deeper than 512 levels");
    EXPECT_FALSE(ReadJson(nested(400000), &error));  // the size that once overflowed the stack
    EXPECT_FALSE(ReadJson("[[[1]]]", &error, 2));
    EXPECT_EQ(error, "nested deeper than 2 levels");
}

}  // namespace
}  // namespace keel::engine
