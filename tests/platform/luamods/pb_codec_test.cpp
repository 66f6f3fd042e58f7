// pb.encode / pb.decode: byte-exact encodings, round trips, field kinds and malformed input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/platform/luamods/pb_lua_fixture.h"

using ::testing::HasSubstr;

namespace {

const char* const SCHEMA = R"(
    assert(protoc:load([[
      syntax = "proto3";
      package game;
      enum Color { RED = 0; GREEN = 1; BLUE = 2; }
      message Item { int32 id = 1; string name = 2; }
      message All {
        int32 i32 = 1; int64 i64 = 2; uint32 u32 = 3; uint64 u64 = 4;
        sint32 s32 = 5; sint64 s64 = 6; fixed32 f32 = 7; fixed64 f64 = 8;
        sfixed32 sf32 = 9; sfixed64 sf64 = 10; float fl = 11; double db = 12;
        bool b = 13; string s = 14; bytes by = 15; Color c = 16; Item item = 17;
        repeated int32 packed = 18; repeated Item items = 19; map<string, int32> m = 20;
        repeated string names = 21;
        oneof choice { string text = 22; int32 num = 23; }
        optional int32 maybe = 24;
      }
    ]]))
    pb.option "encode_order"
)";

class PbCodec : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(lua.Run(SCHEMA), ""); }
    PbLua lua;
};

// Single fields encoded by hand from the wire format: tag = number << 3 | wire type.
TEST_F(PbCodec, EncodesKnownBytes) {
    struct Case { const char* table; const char* hex; } cases[] = {
        {"{i32 = 300}", "08 AC 02"},
        {"{i32 = -1}", "08 FF FF FF FF FF FF FF FF FF 01"},
        {"{i64 = '#-2'}", "10 FE FF FF FF FF FF FF FF FF 01"},
        {"{u32 = 4294967295}", "18 FF FF FF FF 0F"},
        {"{u64 = '#0xFFFFFFFFFFFFFFFF'}", "20 FF FF FF FF FF FF FF FF FF 01"},
        {"{s32 = -1}", "28 01"},
        {"{s32 = 1}", "28 02"},
        {"{s64 = -64}", "30 7F"},
        {"{f32 = 1}", "3D 01 00 00 00"},
        {"{f64 = 258}", "41 02 01 00 00 00 00 00 00"},
        {"{sf32 = -2}", "4D FE FF FF FF"},
        {"{sf64 = -1}", "51 FF FF FF FF FF FF FF FF"},
        {"{fl = 1.5}", "5D 00 00 C0 3F"},
        {"{db = 1}", "61 00 00 00 00 00 00 F0 3F"},
        {"{b = true}", "68 01"},
        {"{s = 'abc'}", "72 03 61 62 63"},
        {"{by = '\\0\\1'}", "7A 02 00 01"},
        {"{c = 'BLUE'}", "80 01 02"},
        {"{c = 1}", "80 01 01"},
        {"{item = {id = 1, name = 'x'}}", "8A 01 05 08 01 12 01 78"},
        {"{packed = {1, 2, 300}}", "92 01 04 01 02 AC 02"},
        {"{items = {{id = 1}, {id = 2}}}", "9A 01 02 08 01 9A 01 02 08 02"},
        {"{m = {a = 1}}", "A2 01 05 0A 01 61 10 01"},
        {"{names = {'a', ''}}", "AA 01 01 61 AA 01 00"},
        {"{num = 0}", "B8 01 00"},        // a oneof member is sent even when zero
        {"{maybe = 0}", "C0 01 00"},      // so is a proto3 optional
        {"{i32 = 0, s = '', b = false, c = 'RED'}", ""},   // zero values are implicit
        {"{packed = {}}", "92 01 00"},    // an empty packed array is sent empty
        {"{i32 = '12'}", "08 0C"},        // number texts are integers
        {"{i64 = '-#0x10'}", "10 F0 FF FF FF FF FF FF FF FF 01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lua.Run(std::string("return hex(pb.encode('game.All', ") + c.table + "))"), c.hex) << c.table;
}

TEST_F(PbCodec, LongMessageLengthUsesMultiByteVarint) {
    EXPECT_EQ(lua.Run("local s = pb.encode('game.All', {item = {name = string.rep('x', 200)}})"
                      " return #s, hex(s:sub(1, 6))"),
              "207,8A 01 CB 01 12 C8");
}

TEST_F(PbCodec, RoundTripsEveryKind) {
    EXPECT_EQ(lua.Run(R"(
        pb.option "no_default_values"
        local t = {i32 = -5, i64 = -1234567890123, u32 = 4000000000, u64 = 12345678901234,
          s32 = -77, s64 = -9000000000, f32 = 123, f64 = 99, sf32 = -3, sf64 = -4, fl = 0.25, db = -2.5,
          b = true, s = "hello", by = "\1\2", c = "GREEN", item = {id = 7, name = "sword"},
          packed = {1, -1, 0}, items = {{id = 1}, {name = "n"}}, m = {x = 1, y = 0},
          names = {"a", "b"}, text = "t", maybe = 5}
        return dump(pb.decode("game.All", pb.encode("game.All", t)))
    )"),
              "{_maybe=\"maybe\",b=true,by=\"\\1\\2\",c=\"GREEN\",choice=\"text\",db=-2.5,f32=123,f64=99,fl=0.25,i32=-5,"
              "i64=-1234567890123,item={id=7,name=\"sword\"},items={1={id=1},2={name=\"n\"}},m={x=1,y=0},"
              "maybe=5,names={1=\"a\",2=\"b\"},packed={1=1,2=-1,3=0},s=\"hello\",s32=-77,"
              "s64=-9000000000,sf32=-3,sf64=-4,text=\"t\",u32=4000000000,u64=12345678901234}");
}

// A new table gets the scalar defaults and empty tables for repeated and map fields; a table the
// caller passes gets nothing it did not decode.
TEST_F(PbCodec, Proto3DecodeFillsDefaultsIntoNewTablesOnly) {
    EXPECT_EQ(lua.Run("local t = pb.decode('game.Item', '') return t.id, t.name == ''"), "0,true");
    EXPECT_EQ(lua.Run("local t = pb.decode('game.All', '') return t.c, t.b, t.item, t.maybe, t.text,"
                      " next(t.packed), next(t.items), next(t.m)"),
              "RED,false,nil,nil,nil,nil,nil,nil");
    EXPECT_EQ(lua.Run("local t = pb.decode('game.All', '\\8\\1', {}) return t.i32, t.s, t.packed"), "1,nil,nil");
    EXPECT_EQ(lua.Run("local t = pb.decode('game.All', '\\138\\1\\0') return t.item.id, t.item.name"), "0,");
}

// A proto3 optional field is the one member of its synthetic oneof: decoding names it there and
// pb.field reports the oneof.
TEST_F(PbCodec, Proto3OptionalFieldsNameTheirOneof) {
    EXPECT_EQ(lua.Run("local t = pb.decode('game.All', '\\192\\1\\0') return t.maybe, t._maybe"), "0,maybe");
    EXPECT_EQ(lua.Run("return pb.field('game.All', 'maybe')"), "maybe,24,int32,nil,optional,_maybe,1");
    EXPECT_EQ(lua.Run("return pb.decode('game.All', '')._maybe"), "nil");
}

TEST_F(PbCodec, DecodesUnpackedAndPackedAlike) {
    // 18 as unpacked varints (90 01 = tag 18, wire type 0) and as a packed run.
    EXPECT_EQ(lua.Run("return dump(pb.decode('game.All', '\\144\\1\\5\\146\\1\\2\\6\\7').packed)"),
              "{1=5,2=6,3=7}");
}

TEST_F(PbCodec, SkipsUnknownFieldsOfEveryWireType) {
    // fields 50..54 are unknown: varint, fixed64, bytes, group with a nested value, fixed32.
    EXPECT_EQ(lua.Run(R"(
        local unknown = "\144\3\1" .. "\145\3" .. ("\0"):rep(8) .. "\146\3\2hi" ..
                        "\155\3\8\1\156\3" .. "\165\3\0\0\0\0"
        return pb.decode("game.All", unknown .. "\8\42").i32
    )"),
              "42");
}

TEST_F(PbCodec, MergesRepeatedOccurrencesAndDecodesIntoGivenTable) {
    EXPECT_EQ(lua.Run(R"(
        local t = {keep = 1}
        local r = pb.decode("game.All", "\138\1\2\8\1" .. "\138\1\3\18\1x", t)
        return r == t, t.keep, t.item.id, t.item.name
    )"),
              "true,1,1,x");
}

TEST_F(PbCodec, MalformedValuesOfKnownFieldsRaiseErrors) {
    struct Case { const char* data; const char* message; } cases[] = {
        {"\\8", "invalid varint value at offset 2"},
        {"\\8\\255\\255\\255\\255\\255\\255\\255\\255\\255\\255\\1", "invalid varint value"},
        {"\\114\\5ab", "unfinished bytes (len 5 at offset 3)"},
        {"\\114\\255", "invalid bytes length: 0 (at offset 2)"},
        {"\\61\\1\\2", "invalid fixed32 value"},
        {"\\114\\0\\114", "invalid bytes length: 0 (at offset 4)"},
        {"\\10\\1\\1", "type mismatch for field 'i32' at offset 2, varint expected for type int32, got bytes"},
        {"\\152\\1\\1", "type mismatch for repeated field 'items'"},
        {"\\138\\1\\1\\8", "invalid varint value"},             // cut short inside a nested message
        {"\\162\\1\\3\\10\\5a", "unfinished bytes"},            // cut short inside a map entry
    };
    for (const auto& c : cases)
        EXPECT_THAT(lua.Error(std::string("pb.decode('game.All', '") + c.data + "')"), HasSubstr(c.message)) << c.data;
}

// What cannot belong to a known field is no error: a tag or an unknown field's value cut short
// ends the message, and tags without values are passed over.
TEST_F(PbCodec, TrailingAndUnknownOddsAreDropped) {
    struct Case { const char* data; const char* i32; } cases[] = {
        {"\\8\\42\\255", "42"},                 // a tag cut short
        {"\\8\\42\\146\\3\\9", "42"},          // an unknown field's bytes cut short
        {"\\8\\42\\165\\3\\1", "42"},          // an unknown fixed32 cut short
        {"\\8\\42\\7", "42"},                   // a wire type that does not exist
        {"\\8\\42\\0\\1", "42"},                // field number 0 is unknown, its value skipped
        {"\\164\\3\\8\\42", "42"},              // an end of group with no group open
        {"\\155\\3\\8\\1", "1"},               // a group never closed: a tag without a value
    };
    for (const auto& c : cases)
        EXPECT_EQ(lua.Run(std::string("return pb.decode('game.All', '") + c.data + "').i32"), c.i32) << c.data;
}

TEST_F(PbCodec, DeepNestingIsRefused) {
    ASSERT_EQ(lua.Run("assert(protoc:load 'syntax=\"proto3\"; message Node { Node next = 1; }')"), "");
    EXPECT_THAT(lua.Error(R"(
        local s = ""
        for i = 1, 200 do s = "\10" .. string.char(#s) .. s; if #s > 120 then break end end
        local data = ("\10\127"):rep(0)
        local t = {} local cur = t
        for i = 1, 150 do cur.next = {} cur = cur.next end
        pb.encode("Node", t)
    )"),
                HasSubstr("nested too deep"));
    EXPECT_THAT(lua.Error(R"(
        local s = ""
        for i = 1, 150 do s = "\10" .. require("pb.buffer").pack("s", s) end
        pb.decode("Node", s)
    )"),
                HasSubstr("nested too deep"));
}

TEST_F(PbCodec, WrongTableValuesRaiseErrors) {
    struct Case { const char* table; const char* message; } cases[] = {
        {"{i32 = 'abc'}", "number/'#number' expected for field 'i32', got string"},
        {"{i32 = {}}", "number/'#number' expected for field 'i32', got table"},
        {"{i32 = 1e300}", "number has no integer representation"},
        {"{u64 = 0/0}", "number has no integer representation"},
        {"{db = 'x'}", "number expected for field 'db'"},
        {"{s = {}}", "string expected for field 's', got table"},
        {"{s = 1.5}", "string expected for field 's', got number"},
        {"{item = 1}", "table expected at field 'item', got number"},
        {"{packed = 1}", "table expected at field 'packed', got number"},
        {"{packed = {'x'}}", "number/'#number' expected for field 'packed', got string"},
        {"{c = 'PURPLE'}", "can not encode unknown enum 'PURPLE' at field 'c'"},
        {"{c = true}", "number/string expected at enum field 'c', got boolean"},
        {"{m = {[{}] = 1}}", "invalid key type for map field 'm'"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(lua.Error(std::string("pb.encode('game.All', ") + c.table + ")"), HasSubstr(c.message)) << c.table;
    EXPECT_THAT(lua.Error("pb.encode('game.Nope', {})"), HasSubstr("type 'game.Nope' does not exists"));
    EXPECT_THAT(lua.Error("pb.encode('game.All', 1)"), HasSubstr("table expected"));
    EXPECT_THAT(lua.Error("pb.decode('game.All', {})"), HasSubstr("string/buffer/slice expected"));
}

TEST_F(PbCodec, EncodeIntoBufferAndDecodeFromSliceAndBuffer) {
    EXPECT_EQ(lua.Run(R"(
        local buffer, slice = require "pb.buffer", require "pb.slice"
        local b = buffer.new("\255")
        assert(pb.encode("game.Item", {id = 1}, b) == b)
        local s = slice.new(b:result(), 2)
        return b:tohex(), pb.decode("game.Item", s).id, pb.decode("game.Item", buffer.new("\8\9")).id
    )"),
              "FF 08 01,1,9");
}

// A message type never loaded stands for a message without fields; one removed by pb.clear
// takes its fields out of encodings and decodings.
TEST_F(PbCodec, TypesNeverLoadedAndTypesRemoved) {
    ASSERT_EQ(lua.Run(R"(
        local p = protoc.new()
        p:parse("syntax = 'proto2'; message Inner { optional int32 x = 1; }", "inner.proto")
        assert(p:load("syntax = 'proto2'; import 'inner.proto'; message Outer { optional Inner in = 1; optional int32 n = 2; }"))
        data = {["in"] = {x = 5}, n = 2}
    )"), "");
    EXPECT_EQ(lua.Run("pb.option 'encode_order' local s = pb.encode('Outer', data)"
                      " return hex(s), dump(pb.decode('Outer', '\\10\\2\\8\\5\\16\\2'))"),
              "0A 00 10 02,{in={},n=2}");
    ASSERT_EQ(lua.Run("assert(protoc:load('syntax = \"proto2\"; message Inner { optional int32 x = 1; }'))"), "");
    EXPECT_EQ(lua.Run("return hex(pb.encode('Outer', data))"), "0A 02 08 05 10 02");
    EXPECT_EQ(lua.Run("pb.clear('Inner') return hex(pb.encode('Outer', data)), dump(pb.decode('Outer', '\\10\\2\\8\\5\\16\\2'))"),
              "10 02,{n=2}");
}

TEST_F(PbCodec, EnumValuesAliasesAnd64Bits) {
    ASSERT_EQ(lua.Run(R"(assert(protoc:load [[
        syntax = "proto2";
        enum E { option allow_alias = true; ZERO = 0; ONE = 1; FIRST = 1; NEG = -1; }
        message M { repeated E e = 1; }
    ]]))"), "");
    // Of aliases the last name wins; a negative value is ten bytes on the wire.
    EXPECT_EQ(lua.Run("return dump(pb.decode('M', pb.encode('M', {e = {'ONE', 'NEG', 7}})).e),"
                      " hex(pb.encode('M', {e = {-1}}))"),
              "{1=\"FIRST\",2=\"NEG\",3=7},08 FF FF FF FF FF FF FF FF FF 01");
    // -1 sent as a 32-bit varint names the same value.
    EXPECT_EQ(lua.Run("return pb.decode('M', '\\8\\255\\255\\255\\255\\15').e[1]"), "NEG");
    EXPECT_EQ(lua.Run("pb.option 'enum_as_value' local a = pb.decode('M', '\\8\\255\\255\\255\\255\\255\\255\\255\\255\\255\\1').e[1]"
                      " pb.option 'int64_as_string' local b = pb.decode('M', '\\8\\255\\255\\255\\255\\255\\255\\255\\255\\255\\1').e[1]"
                      " return a, b"),
              "-1,#18446744073709551615");
}

TEST_F(PbCodec, Proto2GroupsAndDefaults) {
    ASSERT_EQ(lua.Run(R"(assert(protoc:load [[
        syntax = "proto2";
        message G { optional group Pos = 1 { optional int32 x = 2; } optional int32 n = 3 [default = 7]; }
    ]]))"), "");
    EXPECT_EQ(lua.Run("return hex(pb.encode('G', {pos = {x = 5}}))"), "0B 10 05 0C");
    // Presence is explicit in proto2: a zero that is set is sent, and decodes back as set.
    EXPECT_EQ(lua.Run("return hex(pb.encode('G', {pos = {x = 0}, n = 0}))"), "0B 10 00 0C 18 00");
    EXPECT_EQ(lua.Run("local t = pb.decode('G', pb.encode('G', {n = 0})) return t.n, t.pos"), "0,nil");
    EXPECT_EQ(lua.Run("local t = pb.decode('G', '\\11\\16\\5\\12') return t.pos.x, t.n"), "5,nil");
    EXPECT_EQ(lua.Run("pb.option 'use_default_values' return pb.decode('G', '').n"), "7");
}

TEST_F(PbCodec, ExtensionFieldsJoinTheExtendedMessage) {
    ASSERT_EQ(lua.Run(R"(assert(protoc:load [[
        syntax = "proto2";
        message Base { optional int32 a = 1; extensions 100 to 200; }
        extend Base { optional string tag = 100; }
        message Holder { extend Base { repeated int32 marks = 101; } }
    ]]))"), "");
    EXPECT_EQ(lua.Run("pb.option 'encode_order' return hex(pb.encode('Base', {a = 1, tag = 'x', marks = {2}}))"),
              "08 01 A2 06 01 78 A8 06 02");
    EXPECT_EQ(lua.Run("local t = pb.decode('Base', '\\162\\6\\1x') return t.tag, pb.field('Base', 'marks')"),
              "x,marks,101,int32,nil,repeated");
}

}  // namespace
