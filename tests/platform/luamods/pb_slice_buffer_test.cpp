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
        {"'t', 'ab'", "02 61 62"},   // the string letter, as pb.typefmt gives it
    };
    for (const auto& c : cases)
        EXPECT_EQ(lua.Run(std::string("return buffer.new():pack(") + c.args + "):tohex()"), c.hex) << c.args;
}

// b:pack('#', n) puts the length of what follows the first n bytes in front of it: n is the
// buffer's size before the part to measure.
TEST_F(PbBytes, PackPrependsLengthWithHash) {
    EXPECT_EQ(lua.Run("local b = buffer.new() b:pack('v', 10) b:pack('vv', 5, 6) b:pack('#', 1) return b:tohex()"),
              "0A 02 05 06");
    EXPECT_EQ(lua.Run("local b = buffer.new('x') b:pack('c', ('y'):rep(200)) b:pack('#', 0) return #b, b:tohex(1, 3)"),
              "203,C9 01 78");
    EXPECT_EQ(lua.Run("local b = buffer.new('x') b:pack('#', 1) return b:tohex()"), "78 00");
}

// The modules' functions also work on plain strings, through a temporary buffer or slice, and
// the modules are callable as their `new`.
TEST_F(PbBytes, ModuleFunctionsTakeStrings) {
    EXPECT_EQ(lua.Run("return buffer.pack('vvv', 1, 2, 3) == '\\1\\2\\3', buffer.tohex('\\1\\255'),"
                      " buffer.result('abc', 2)"),
              "true,01 FF,bc");
    EXPECT_EQ(lua.Run("return buffer('a', 'b'):result(), buffer():pack('v', 1):tohex(), #slice('abc')"), "ab,01,3");
    EXPECT_EQ(lua.Run("return slice.unpack('\\255\\1', 'v@')"), "255,3");
    EXPECT_EQ(lua.Run("return slice.unpack(buffer.new('\\3abc'), 's')"), "abc");
    EXPECT_THAT(lua.Error("slice.unpack(true, 'v')"), HasSubstr("string/buffer/slice expected, got boolean"));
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
        {"'v)', 1", "unexpected ')' in format"},
        {"'v'", "bad argument #2"},
        {"'v', 'abc'", "integer format error: 'abc'"},
        {"'v', {}", "number/string expected"},
        {"'s', {}", "string expected"},
        {"'f', 'x'", "number expected"},
        {"'#', 9", "encode bytes failed"},
        {"'#', -1", "encode bytes failed"},
        {"'v', 1e308", "number has no integer representation"},
        {"'i', 'foo'", "number/'#number' expected for type 'int32', got string"},
        {"'Y', true", "number/'#number' expected for type 'sfixed64', got boolean"},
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
        r[#r + 1] = s:tohex()
        r[#r + 1] = select(2, s:leave(2))   -- never below the first level
        return unpack(r)
    )"),
              "1,4,2,3:3:4,2:3,0,1,4,\1\2,01 02,1");
    EXPECT_THAT(lua.Error("local s = slice.new('\\1\\2\\3') s:enter() s:leave(3)"),
                HasSubstr("level (3) exceed max level 2"));
}

// Reading past the end of the view gives nil, so a slice can be read in a loop.
TEST_F(PbBytes, ReadingAtTheEndGivesNil) {
    EXPECT_EQ(lua.Run("local s = slice.new('\\1\\2') return s:unpack('v'), s:unpack('v'), s:unpack('v'), #s"),
              "1,2,nil,0");
    EXPECT_EQ(lua.Run("return select('#', slice.new('\\1'):unpack('vvv')), slice.new(''):unpack('s')"), "2,nil");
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
        {"'\\128'", "v", "invalid varint value at offset 1"},
        {"'\\128'", "i", "invalid varint value at offset 1"},
        {"'\\1\\2\\3'", "d", "invalid fixed32 value at offset 1"},
        {"'\\1\\2\\3'", "q", "invalid fixed64 value at offset 1"},
        {"'\\1\\2\\3'", "X", "invalid fixed64 value at offset 1"},
        {"'\\5ab'", "s", "invalid bytes value at offset 1"},
        {"'ab'", "z", "invalid formater: 'z'"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(lua.Error(std::string("slice.new(") + c.data + "):unpack('" + c.fmt + "')"), HasSubstr(c.message))
            << c.data << " " << c.fmt;
    EXPECT_THAT(lua.Error("slice.new('ab'):unpack('c', 3)"), HasSubstr("invalid sub string at offset 1"));
    EXPECT_THAT(lua.Error("slice.new('\\9a'):enter()"), HasSubstr("bytes wireformat expected at offset 1"));
    EXPECT_THAT(lua.Error("slice.new({})"), HasSubstr("string expected"));
}

}  // namespace
