// pb.conv number conversions and pb.io file access.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/platform/luamods/pb_lua_fixture.h"

using ::testing::HasSubstr;

namespace {

TEST(PbConv, Conversions) {
    PbLua lua;
    ASSERT_EQ(lua.Run("conv = require 'pb.conv'"), "");
    struct Case { const char* option; const char* call; const char* expected; } cases[] = {
        {"int64_as_number", "conv.encode_int32(-1)", "-1"},   // 2^64 - 1, as a number: signed
        {"int64_as_number", "conv.encode_sint32('---1')", "1"},   // signs flip: -1
        {"int64_as_number", "conv.encode_sint32('-#0x10')", "31"},
        {"int64_as_number", "conv.encode_int32(5)", "5"},
        {"int64_as_number", "conv.decode_int32(4294967295)", "-1"},
        {"int64_as_number", "conv.decode_int32('#18446744073709551615')", "-1"},
        {"int64_as_number", "conv.encode_uint32(-1)", "4294967295"},
        {"int64_as_number", "conv.decode_uint32(4294967296 + 7)", "7"},
        {"int64_as_number", "conv.encode_sint32(-1)", "1"},
        {"int64_as_number", "conv.encode_sint32(1)", "2"},
        {"int64_as_number", "conv.decode_sint32(3)", "-2"},
        {"int64_as_number", "conv.encode_sint64(-2)", "3"},
        {"int64_as_number", "conv.decode_sint64('#18446744073709551615') == -2^63", "true"},
        {"int64_as_number", "conv.decode_sint64(4)", "2"},
        {"int64_as_number", "conv.encode_float(1)", "1065353216"},
        {"int64_as_number", "conv.decode_float(1065353216)", "1"},
        {"int64_as_number", "conv.encode_double(1) == 4607182418800017408", "true"},
        {"int64_as_number", "type(conv.encode_double(0.1))", "number"},
        // The string options keep 64-bit results exact, so doubles survive the round trip.
        {"int64_as_string", "conv.encode_int32(-1)", "#18446744073709551615"},
        {"int64_as_string", "conv.encode_int32(-5)", "#18446744073709551611"},
        {"int64_as_string", "conv.encode_double(0.1)", "#4591870180066957722"},
        {"int64_as_string", "conv.decode_double(conv.encode_double(-0.1))", "-0.1"},
        {"int64_as_string", "conv.decode_sint64('#18446744073709551615')", "#-9223372036854775808"},
        {"int64_as_string", "conv.encode_sint64(-2)", "3"},
        {"int64_as_hexstring", "conv.encode_int32(-2)", "#0xFFFFFFFFFFFFFFFE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lua.Run(std::string("require('pb').option('") + c.option + "') return " + c.call),
                  c.expected)
            << c.option << " " << c.call;
    EXPECT_THAT(lua.Error("conv.encode_int32('x')"), HasSubstr("integer format error"));
    EXPECT_THAT(lua.Error("conv.encode_sint64('@xyz')"), HasSubstr("integer format error: '@xyz'"));
    EXPECT_THAT(lua.Error("conv.encode_sint64(true)"), HasSubstr("number/string expected, got boolean"));
    EXPECT_THAT(lua.Error("conv.encode_sint64(2^64)"), HasSubstr("number has no integer representation"));
    EXPECT_THAT(lua.Error("conv.encode_float('x')"), HasSubstr("number expected"));
}

TEST(PbIo, DumpReadAndErrors) {
    PbLua lua;
    std::string path = std::string(KEEL_BINARY_DIR) + "/pb_io_test.bin";
    EXPECT_EQ(lua.Run("local io = require 'pb.io' local ok = io.dump('" + path +
                      "', 'a\\0', require('pb.buffer').new('b')) return ok, io.read('" + path + "') == 'a\\0b'"),
              "true,true");
    EXPECT_THAT(lua.Run("return require('pb.io').read('/no/such/dir/x')"), HasSubstr("nil,/no/such/dir/x:"));
    EXPECT_THAT(lua.Run("return require('pb.io').dump('/no/such/dir/x', 'a')"), HasSubstr("nil,/no/such/dir/x:"));
    EXPECT_THAT(lua.Error("require('pb.io').dump('" + path + "', {})"), HasSubstr("string expected"));
    EXPECT_EQ(lua.Run("return require('pb.io').write('')"), "true");
}

}  // namespace
