// pb.buffer packing and pb.slice reading: every format letter, cursors, nested views, errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/platform/luamods/pb_lua_fixture.h"

using ::testing::HasSubstr;

namespace {

class PbBytes : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(lua.Run("buffer = require 'pb.buffer' slice = require 'pb.slice'"), ""); }
    PbLua lua;
};

TEST_F(PbBytes, PackLettersGiveWireBytes) {
    struct Case { const char* args; const char* hex; } cases[] = {
        {"'v', 300", "AC 02"},
        {"'v', -1", "FF FF FF FF FF FF FF FF FF 01"},
        {"'d', 1", "01 00 00 00"},
        {"'q', '#0x0102030405060708'", "08 07 06 05 04 03 02 01"},
        {"'s', 'ab'", "02 61 62"},
        {"'c', 'ab'", "61 62"},
        {"'b', true", "01"},
        {"'b', false", "00"},
        {"'f', 1.5", "00 00 C0 3F"},
        {"'F', -2", "00 00 00 00 00 00 00 C0"},
        {"'i', -1", "FF FF FF FF FF FF FF FF FF 01"},
        {"'j', -1", "01"},
        {"'j', 2147483647", "FE FF FF FF 0F"},
        {"'u', -1", "FF FF FF FF 0F"},
        {"'x', 4294967295", "FF FF FF FF"},
        {"'y', -2", "FE FF FF FF"},
        {"'I', '#-2'", "FE FF FF FF FF FF FF FF FF 01"},
        {"'J', -64", "7F"},
        {"'U', '#18446744073709551615'", "FF FF FF FF FF FF FF FF FF 01"},
        {"'X', 1", "01 00 00 00 00 00 00 00"},
        {"'Y', -1", "FF FF FF FF FF FF FF FF"},
        {"'(vvv)', 1, 2, 3", "03 01 02 03"},
        {"'v(v(s))v', 1, 2, 'x', 3", "01 04 02 02 01 78 03"},
        {"'v v', 1, 2", "01 02"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lua.Run(std::string("return buffer.new():pack(") + c.args + "):tohex()"), c.hex) << c.args;
}

TEST_F(PbBytes, PackPrependsLengthWithHash) {
    EXPECT_EQ(lua.Run("local b = buffer.new() b:pack('v', 10) b:pack('vv', 5, 6) b:pack('#', 2) return b:tohex()"),
              "0A 02 05 06");
    EXPECT_EQ(lua.Run("local b = buffer.new('x') b:pack('c', ('y'):rep(200)) b:pack('#', 1) return #b, b:tohex(1, 3)"),
              "203,C9 01 78");
}

TEST_F(PbBytes, BufferMethods) {
    EXPECT_EQ(lua.Run(R"(
        local b = buffer.new("ab", buffer.new("c"), slice.new("xde", 2))
        local r = {b:result(), #b, b:result(2, 3), b:result(-2), b:tohex(1, 1)}
        b:reset("z")
        r[#r + 1] = b:result()
        b:delete()
        r[#r + 1] = #b
        r[#r + 1] = tostring(b):match("^pb.Buffer: ") ~= nil
        r[#r + 1] = buffer.pack(b, "v", 1) == b
        return unpack(r)
    )"),
              "abcde,5,bc,de,61,z,0,true,true");
}

TEST_F(PbBytes, BadPackFormatsAndValues) {
    struct Case { const char* args; const char* message; } cases[] = {
        {"'z', 1", "invalid formater: 'z'"},
        {"'(v', 1", "unmatch '('"},
        {"'v)', 1", "unmatch ')'"},
        {"'v'", "bad argument #2"},
        {"'v', 'abc'", "integer format error: 'abc'"},
        {"'v', {}", "number/string expected"},
        {"'s', {}", "string expected"},
        {"'f', 'x'", "number expected"},
        {"'#', 9", "offset out of range"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(lua.Error(std::string("buffer.new():pack(") + c.args + ")"), HasSubstr(c.message)) << c.args;
}

TEST_F(PbBytes, UnpackReadsBackEveryLetter) {
    EXPECT_EQ(lua.Run(R"(
        local b = buffer.new():pack("vdqscbfFijuxyIJUXY", 300, 7, 8, "str", "raw", true, 0.5, 0.25,
                                    -3, -4, 5, 6, -7, -8, -9, 10, 11, -12)
        return slice.new(b:result()):unpack("vdqscbfFijuxyIJUXY", 3)
    )"),
              "300,7,8,str,raw,true,0.5,0.25,-3,-4,5,6,-7,-8,-9,10,11,-12");
}

TEST_F(PbBytes, UnpackCursorLetters) {
    EXPECT_EQ(lua.Run("local s = slice.new('\\1\\2\\3') return s:unpack('v*v', 1)"), "1,1");
    EXPECT_EQ(lua.Run("local s = slice.new('\\1\\2\\3') return s:unpack('@v@+v@', 1)"), "1,1,2,3,4");
    EXPECT_THAT(lua.Error("slice.new('\\1'):unpack('*', 5)"), HasSubstr("cursor out of range"));
    EXPECT_THAT(lua.Error("slice.new('\\1'):unpack('+', -2)"), HasSubstr("cursor out of range"));
}

TEST_F(PbBytes, EnterLeaveAndLevels) {
    EXPECT_EQ(lua.Run(R"(
        local s = slice.new(buffer.new():pack("v(vv)v", 1, 2, 3, 4))
        local r = {s:unpack("v"), #s}
        s:enter()
        r[#r + 1] = s:level()
        r[#r + 1] = table.concat({s:level(2)}, ":")
        r[#r + 1] = table.concat({s:unpack("vv")}, ":")
        r[#r + 1] = #s
        local self, level = s:leave()
        r[#r + 1] = level
        r[#r + 1] = s:unpack("v")
        s:enter(1, 2)
        r[#r + 1] = s:result()
        r[#r + 1] = select(2, s:leave(5))
        return unpack(r)
    )"),
              "1,4,2,3:3:4,2:3,0,1,4,\1\2,1");
}

TEST_F(PbBytes, SliceViewsAndResults) {
    EXPECT_EQ(lua.Run(R"(
        local s = slice.new("abcdef", 2, -2)
        local r = {#s, s:result(), s:result(2, 3), s:level(1)}
        s:reset("xy")
        r[#r + 1] = s:result()
        s:delete()
        r[#r + 1] = #s
        r[#r + 1] = tostring(s):match("^pb.Slice: ") ~= nil
        return unpack(r)
    )"),
              "4,bcde,cd,2,2,5,xy,0,true");
}

TEST_F(PbBytes, TruncatedAndBadSliceInput) {
    struct Case { const char* data; const char* fmt; const char* message; } cases[] = {
        {"''", "v", "not enough data for format 'v' at offset 1"},
        {"'\\128'", "v", "not enough data for format 'v'"},
        {"'\\1\\2\\3'", "d", "not enough data for format 'd'"},
        {"'\\1\\2\\3'", "q", "not enough data for format 'q'"},
        {"'\\5ab'", "s", "not enough data for format 's'"},
        {"'ab'", "z", "invalid formater: 'z'"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(lua.Error(std::string("slice.new(") + c.data + "):unpack('" + c.fmt + "')"), HasSubstr(c.message))
            << c.data << " " << c.fmt;
    EXPECT_THAT(lua.Error("slice.new('ab'):unpack('c', 3)"), HasSubstr("not enough data for format 'c'"));
    EXPECT_THAT(lua.Error("slice.new('\\9a'):enter()"), HasSubstr("bytes wireformat expected at offset 1"));
    EXPECT_THAT(lua.Error("slice.new({})"), HasSubstr("string expected"));
}

}  // namespace
