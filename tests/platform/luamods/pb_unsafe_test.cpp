// pb.unsafe: data given as a pointer and a length, accepted only from unsafe.touserdata.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/platform/luamods/pb_lua_fixture.h"

using ::testing::HasSubstr;

namespace {

class PbUnsafe : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(lua.Run("unsafe = require 'pb.unsafe'"
                          " assert(protoc:load 'syntax = \"proto3\"; message U { int32 v = 1; }')"),
                  "");
    }
    PbLua lua;
};

TEST_F(PbUnsafe, PointersFromTouserdataWork) {
    EXPECT_EQ(lua.Run(R"(
        local data = pb.encode("U", {v = 7})
        local p, len = unsafe.touserdata(data)
        local set = protoc:compile("syntax = 'proto3'; message V { int32 w = 1; }")
        local sp, slen = unsafe.touserdata(set)
        local ok = unsafe.load(sp, slen)
        return type(p), len, unsafe.decode("U", p, len).v, pb.decode("U", unsafe.slice(p, len)).v,
               ok, pb.type("V") ~= nil, unsafe.use("global"), unsafe.use("local")
    )"),
              "userdata,2,7,7,true,true,true,true");
}

// Anything else is refused before memory is read: other values, null or foreign pointers, and
// lengths beyond the string.
TEST_F(PbUnsafe, OtherPointersAreRefused) {
    struct Case { const char* call; const char* message; } cases[] = {
        {"unsafe.load(true, 1)", "userdata expected, got boolean"},
        {"unsafe.decode('U', true, 1)", "userdata expected, got boolean"},
        {"unsafe.slice(true, 1)", "userdata expected, got boolean"},
        {"unsafe.slice(unsafe.touserdata(io.stdin))", "userdata expected, got userdata"},
        {"unsafe.slice(io.stdin, 1)", "userdata expected, got userdata"},
        {"local p = unsafe.touserdata('abc') unsafe.slice(p, 4)", "length out of range"},
        {"unsafe.use('shared')", "invalid option 'shared'"},
    };
    for (const auto& c : cases) EXPECT_THAT(lua.Error(c.call), HasSubstr(c.message)) << c.call;
    // Only the most recent strings are kept for their pointers.
    EXPECT_THAT(lua.Error(R"(
        local first = string.rep("x", 40)
        local p = unsafe.touserdata(first)
        for i = 1, 64 do unsafe.touserdata(string.rep("y", i)) end
        unsafe.slice(p, 1)
    )"),
                HasSubstr("userdata expected, got userdata"));
}

}  // namespace
