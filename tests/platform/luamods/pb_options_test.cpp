// pb.option, pb.defaults, pb.hook, pb.encode_hook and pb.state: every option's effect.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/platform/luamods/pb_lua_fixture.h"

using ::testing::HasSubstr;

namespace {

class PbOptions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(lua.Run(R"(
            assert(protoc:load [[
              syntax = "proto3";
              enum Color { RED = 0; GREEN = 1; }
              message Item { int32 id = 1; string name = 2; }
              message Msg {
                int32 n = 1; uint64 big = 2; Color c = 3; Item item = 4;
                repeated int32 list = 5; map<string, int32> m = 6; int64 neg = 7;
              }
              message Loop { Loop next = 1; int32 v = 2; }
            ]])
            assert(protoc:load([[
              syntax = "proto2";
              message Old { optional int32 a = 1 [default = 5]; optional string s = 2 [default = "x"];
                            optional int32 plain = 3; optional Color2 c = 4 [default = B];
                            enum Color2 { A = 1; B = 2; } }
            ]], "old.proto"))
        )"),
                  "");
    }
    PbLua lua;
};

TEST_F(PbOptions, EnumAsNameOrValue) {
    EXPECT_EQ(lua.Run("return pb.decode('Msg', '\\24\\1').c"), "GREEN");
    EXPECT_EQ(lua.Run("pb.option 'enum_as_value' return pb.decode('Msg', '\\24\\1').c, pb.decode('Msg', '').c"), "1,0");
    EXPECT_EQ(lua.Run("pb.option 'enum_as_name' return pb.decode('Msg', '\\24\\7').c"), "7");   // unknown value
}

TEST_F(PbOptions, Int64Modes) {
    // big = 2^63 + 1 (varint of 9 bytes of 0x80.. then 0x01), neg = -5. As a number, an unsigned
    // value with the top bit set is the signed one.
    const char* setup = "local data = pb.encode('Msg', {big = '#0x8000000000000001', neg = -5, n = 1}) ";
    EXPECT_EQ(lua.Run(std::string(setup) + "local t = pb.decode('Msg', data) return t.big, t.neg"),
              "-9.2233720368548e+18,-5");
    EXPECT_EQ(lua.Run("return pb.decode('Msg', pb.encode('Msg', {big = '#18446744073709551615'})).big"), "-1");
    EXPECT_EQ(lua.Run(std::string(setup) + "pb.option 'int64_as_string' local t = pb.decode('Msg', data)"
                                           " return t.big, t.neg, type(t.neg)"),
              "#9223372036854775809,-5,number");
    EXPECT_EQ(lua.Run(std::string(setup) + "pb.option 'int64_as_hexstring' return pb.decode('Msg', data).big"),
              "#0x8000000000000001");
    EXPECT_EQ(lua.Run("pb.option 'int64_as_string' local d = pb.encode('Msg', {neg = '#-9000000000000000001'})"
                      " return pb.decode('Msg', d).neg"),
              "#-9000000000000000001");
}

TEST_F(PbOptions, DefaultValueModes) {
    // proto3 gets defaults automatically, proto2 does not.
    EXPECT_EQ(lua.Run("local t = pb.decode('Msg', '') return t.n, t.c, t.big, t.item, type(t.list)"),
              "0,RED,0,nil,table");
    EXPECT_EQ(lua.Run("local t = pb.decode('Old', '') return t.a, t.s"), "nil,nil");
    EXPECT_EQ(lua.Run("pb.option 'no_default_values' return pb.decode('Msg', '').n"), "nil");
    EXPECT_EQ(lua.Run("pb.option 'use_default_values' local t = pb.decode('Old', '\\8\\9')"
                      " return t.a, t.s, t.plain, t.c"),
              "9,x,nil,B");
    EXPECT_EQ(lua.Run("pb.option 'use_default_metatable' local t = pb.decode('Old', '')"
                      " return rawget(t, 'a'), t.a, getmetatable(t) == pb.defaults('Old')"),
              "nil,5,true");
}

TEST_F(PbOptions, DefaultArraysAndMessages) {
    EXPECT_EQ(lua.Run("pb.option 'no_default_values' pb.option 'decode_default_array' local t = pb.decode('Msg', '')"
                      " return dump(t.list), dump(t.m), t.item"),
              "{},{},nil");
    EXPECT_EQ(lua.Run("pb.option 'no_decode_default_array' pb.option 'decode_default_message'"
                      " local t = pb.decode('Msg', '')"
                      " return dump(t.item), t.list"),
              "{},nil");
    EXPECT_EQ(lua.Run("pb.option 'auto_default_values' return dump(pb.decode('Msg', '').item)"), "{id=0,name=\"\"}");
    // A type that contains itself gets no endless chain of default messages.
    EXPECT_EQ(lua.Run("pb.option 'decode_default_message' return dump(pb.decode('Loop', '\\10\\0'))"),
              "{next={v=0},v=0}");
    EXPECT_EQ(lua.Run("pb.option 'no_default_values' pb.option 'decode_default_array' pb.option 'no_decode_default_array'"
                      " return pb.decode('Msg', '').list"),
              "nil");
}

TEST_F(PbOptions, EncodeDefaultValuesAndOrder) {
    EXPECT_EQ(lua.Run("return hex(pb.encode('Msg', {n = 0, c = 'RED'}))"), "");
    EXPECT_EQ(lua.Run("pb.option 'encode_default_values' pb.option 'encode_order'"
                      " return hex(pb.encode('Msg', {c = 'RED', n = 0}))"),
              "08 00 18 00");
    // An empty packed array is sent, and decodes back to an empty array.
    EXPECT_EQ(lua.Run("pb.option 'encode_default_values' local s = pb.encode('Msg', {list = {}})"
                      " pb.option 'no_default_values' local t = pb.decode('Msg', s) pb.option 'auto_default_values'"
                      " return hex(s), dump(t)"),
              "2A 00,{list={}}");
    EXPECT_EQ(lua.Run("pb.option 'no_encode_default_values' return hex(pb.encode('Msg', {list = {}}))"), "2A 00");
    EXPECT_EQ(lua.Run("pb.option 'encode_order' return hex(pb.encode('Msg', {m = {b = 2, a = 1}, c = 1, n = 3}))"),
              "08 03 18 01 32 05 0A 01 61 10 01 32 05 0A 01 62 10 02");
    EXPECT_EQ(lua.Run("pb.option 'no_encode_order'"
                      " return dump(pb.decode('Msg', pb.encode('Msg', {m = {b = 2, a = 1}, n = 3})))"),
              "{big=0,c=\"RED\",list={},m={a=1,b=2},n=3,neg=0}");
}

TEST_F(PbOptions, DecodeHooks) {
    EXPECT_EQ(lua.Run(R"(
        local calls = 0
        assert(pb.hook("Item", function(t) calls = calls + 1; t.seen = true end) == nil)
        local before = pb.decode("Msg", "\34\2\8\1").item.seen      -- hooks are off by default
        pb.option "enable_hooks"
        local t = pb.decode("Msg", "\34\2\8\1")
        local replaced = pb.hook("Item", function(t) return "swapped" end)
        local swapped = pb.decode("Msg", "\34\2\8\1").item
        assert(type(pb.hook("Item")) == "function")
        pb.hook("Item", nil)
        local none = pb.hook("Item")
        pb.option "disable_hooks"
        return before, t.item.seen, calls, type(replaced), swapped, none
    )"),
              "nil,true,1,function,swapped,nil");
    // An enum type's hook sees each decoded value, in fields, arrays and maps alike.
    EXPECT_EQ(lua.Run(R"(
        assert(protoc:load [[ syntax = "proto3"; enum Hue { RED = 0; GREEN = 1; }
                              message Cs { Hue c = 3; repeated Hue cs = 1; map<int32, Hue> by = 2; } ]])
        pb.option "enable_hooks"
        pb.hook("Hue", function(v) return {name = v} end)
        local c = pb.decode("Cs", "\24\1").c
        local t = pb.decode("Cs", "\10\2\0\1\18\4\8\7\16\1")
        pb.option "enum_as_value"
        local number = pb.decode("Cs", "\24\1").c
        pb.option "enum_as_name"
        pb.hook("Hue", nil)
        pb.option "disable_hooks"
        return c.name, t.cs[1].name, t.cs[2].name, t.by[7].name, number.name
    )"),
              "GREEN,RED,GREEN,GREEN,1");
}

TEST_F(PbOptions, HooksMayChangeTheSchemaMidDecode) {
    // The types being decoded must outlive a hook that clears or reloads them.
    EXPECT_EQ(lua.Run(R"(
        pb.option "enable_hooks"
        pb.hook("Item", function(t) pb.clear() end)
        local t = pb.decode("Msg", "\34\2\8\1\8\5")
        return t.item.id, t.n, pb.type("Msg")
    )"),
              "1,5");
    ASSERT_EQ(lua.Run("assert(protoc:load 'syntax = \"proto3\"; message Item { int32 id = 1; } "
                      "message Msg { Item item = 4; }') pb.hook('Item', function() pb.clear() end)"),
              "");
    // The second item finds its type gone: a type no longer loaded stands for an empty message.
    EXPECT_EQ(lua.Run("return pb.decode('Msg', '\\34\\2\\8\\1\\34\\2\\8\\2').item.id"), "1");
}

TEST_F(PbOptions, EncodeHooksForMessagesAndEnums) {
    EXPECT_EQ(lua.Run(R"(
        pb.encode_hook("Item", function(t) return {id = t.id * 2} end)
        pb.encode_hook("Color", function(v) if v == "blue" then return "GREEN" end end)
        local off = hex(pb.encode("Item", {id = 1}))
        pb.option "enable_enchooks"
        local on = hex(pb.encode("Msg", {item = {id = 1}, c = "blue"}))
        pb.option "disable_enchooks"
        return off, on
    )"),
              "08 01,18 01 22 02 08 02");
    // A long repeated enum through a hook keeps the Lua stack balanced.
    EXPECT_EQ(lua.Run(R"(
        assert(protoc:load "syntax = 'proto3'; enum C2 { A = 0; B = 1; } message Many { repeated C2 cs = 1; }")
        pb.option "enable_enchooks"
        pb.encode_hook("C2", function(v) return v end)
        local cs = {}
        for i = 1, 100000 do cs[i] = "B" end
        return #pb.encode("Many", {cs = cs})
    )"),
              "100004");
    // The hook runs before the value is checked: it may build the message from any value, in a
    // field, an array or a map.
    EXPECT_EQ(lua.Run(R"(
        assert(protoc:load [[ syntax = "proto3"; message Box { int32 id = 1; }
                              message Bag { Box box = 3; repeated Box items = 1; map<string, Box> by = 2; } ]])
        pb.option "enable_enchooks"
        pb.encode_hook("Box", function(v) if type(v) == "number" then return {id = v} end end)
        local one = hex(pb.encode("Bag", {box = 3}))
        local bag = hex(pb.encode("Bag", {items = {1, {id = 2}}, by = {k = 4}}))
        pb.option "disable_enchooks"
        return one, bag
    )"),
              "1A 02 08 03,0A 02 08 01 0A 02 08 02 12 07 0A 01 6B 12 02 08 04");
    EXPECT_THAT(lua.Error("pb.option 'enable_enchooks' pb.encode_hook('Item', function() return 1 end)"
                          " pb.encode('Item', {})"),
                HasSubstr("table expected from encode hook"));
    EXPECT_THAT(lua.Error("pb.option 'enable_enchooks' pb.encode_hook('Item', function() return 1 end)"
                          " pb.encode('Msg', {item = {}})"),
                HasSubstr("table expected at field 'item', got number"));
}

TEST_F(PbOptions, DefaultsTablesCanBeSetAndCleared) {
    EXPECT_EQ(lua.Run("return dump(pb.defaults('Old'))"), "{a=5,c=\"B\",s=\"x\"}");
    EXPECT_EQ(lua.Run("return dump(pb.defaults('Msg'))"), "{big=0,c=\"RED\",n=0,neg=0}");
    EXPECT_EQ(lua.Run(R"(
        local mine = {n = 42}
        local old = pb.defaults("Msg", mine)
        local t = pb.decode("Msg", "")
        pb.defaults("Msg", nil)
        return old, t.n, pb.defaults("Msg").n
    )"),
              "nil,42,0");
    EXPECT_EQ(lua.Run(R"(
        local mt = {__index = function() return "dflt" end}
        pb.defaults("*array", mt)
        local t = pb.decode("Msg", "\40\1")
        return getmetatable(t.list) == mt, t.list[5]
    )"),
              "true,dflt");
    // Decoded maps and arrays share a metatable of their kind from the start; nil removes it.
    EXPECT_EQ(lua.Run(R"(
        pb.defaults("*arr", nil)
        local map = pb.defaults("*map")
        local t = pb.decode("Msg", "\50\0\40\1")
        local before = getmetatable(t.m) == map and next(map) == nil
        local old = pb.defaults("*map", nil)
        return before, old == map, getmetatable(pb.decode("Msg", "\50\0").m), getmetatable(t.list)
    )"),
              "true,true,nil,nil");
}

TEST_F(PbOptions, BadOptionAndArguments) {
    EXPECT_THAT(lua.Error("pb.option 'no_such_option'"), HasSubstr("invalid option 'no_such_option'"));
    EXPECT_THAT(lua.Error("pb.hook('Item', 1)"), HasSubstr("function expected"));
    EXPECT_THAT(lua.Error("pb.defaults('Item', 1)"), HasSubstr("table expected"));
    EXPECT_THAT(lua.Error("pb.state(1)"), HasSubstr("pb.State expected"));
    EXPECT_THAT(lua.Error("pb.hook('Nope')"), HasSubstr("type not found"));
    EXPECT_THAT(lua.Error("pb.encode_hook('Nope')"), HasSubstr("type not found"));
    EXPECT_THAT(lua.Error("pb.defaults('Nope')"), HasSubstr("type not found"));
}

TEST_F(PbOptions, StatesHoldTypesAndHooksWhileOptionsStay) {
    EXPECT_EQ(lua.Run(R"(
        pb.hook("Item", function(t) t.hooked = true end)
        local old = pb.state(nil)
        local empty = pb.type("Msg")
        pb.option "enum_as_value"
        assert(protoc:load "message Other { optional int32 x = 1; } message Item { optional int32 id = 1; }")
        assert(pb.hook("Item") == nil)
        local mine = pb.state(old)
        local back = pb.type("Msg")
        local c = pb.decode("Msg", "\24\1").c
        pb.state(mine)
        local other, msg = pb.type("Other") ~= nil, (pb.type("Msg"))
        pb.state(old)
        return empty, back, c, other, msg, type(pb.hook("Item")), tostring(mine):match("^pb.State") ~= nil
    )"),
              "nil,.Msg,1,true,nil,function,true");
}

}  // namespace
