// JsonWriter: number formatting, string escaping and layout.
#include "platform/formats/json_text.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace keel::formats {
namespace {

TEST(JsonWriter, FloatsUseNineSignificantDigits) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {1.5f, "1.5"},
        {-0.0f, "-0"},
        {0.0f, "0"},
        {0.1f, "0.100000001"},
        {16777216.0f, "16777216"},
        {1e10f, "1e+10"},
        {1e-5f, "9.99999975e-06"},
        {std::numeric_limits<float>::denorm_min(), "1.40129846e-45"},
        {NAN, "\"NaN\""},
        {INFINITY, "\"Infinity\""},
        {-INFINITY, "\"-Infinity\""},
    };
    for (const Case& c : cases) {
        JsonWriter w(0);
        w.Float(c.value);
        EXPECT_EQ(w.Take(), c.text);
    }
}

TEST(JsonWriter, EscapesStringsAndReplacesInvalidUtf8) {
    JsonWriter w(0);
    w.String(std::string_view("q\"b\\n\n\x01 \xE7\x82\xB9 bad:\xFF\xC3"));
    EXPECT_EQ(w.Take(), "\"q\\\"b\\\\n\\n\\u0001 \xE7\x82\xB9 bad:\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

TEST(JsonWriter, LaysOutNestedContainers) {
    JsonWriter w(2);
    w.BeginObject().Key("a").BeginArray().Int(1).Null().EndArray().Key("b").BeginObject().EndObject().Key("c").BeginArray().EndArray();
    w.EndObject();
    std::string text = w.Take();
    EXPECT_EQ(text, "{\n  \"a\": [\n    1,\n    null\n  ],\n  \"b\": {},\n  \"c\": []\n}");
    EXPECT_TRUE(nlohmann::json::accept(text));
}

}  // namespace
}  // namespace keel::formats
