// pb.load / pb.clear and the type information functions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/platform/luamods/pb_lua_fixture.h"

using ::testing::HasSubstr;

namespace {

class PbSchemaInfo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(lua.Run(R"(
            set = protoc:compile([[
              syntax = "proto3";
              package game;
              enum Color { RED = 0; GREEN = 1; BLUE = 2; }
              message Msg {
                int32 id = 1; repeated int32 list = 2; repeated string names = 3;
                map<string, Color> m = 4; Msg child = 5;
                oneof pick { string a = 6; int32 b = 7; }
              }
            ]], "game.proto")
            assert(pb.load(set))
        )"),
                  "");
    }
    PbLua lua;
};

TEST_F(PbSchemaInfo, TypeAndTypes) {
    EXPECT_EQ(lua.Run("return pb.type('game.Msg')"), ".game.Msg,Msg,message");
    EXPECT_EQ(lua.Run("return pb.type('.game.Color')"), ".game.Color,Color,enum");
    EXPECT_EQ(lua.Run("return pb.type('game.Msg.MEntry')"), ".game.Msg.MEntry,MEntry,map");
    EXPECT_EQ(lua.Run("return select('#', pb.type('game.None'))"), "0");
    EXPECT_EQ(lua.Run(R"(
        local names = {}
        for name, base, kind in pb.types() do
          if name:match("^%.game") then names[#names + 1] = name .. ":" .. kind end
        end
        table.sort(names)
        return table.concat(names, " ")
    )"),
              ".game.Color:enum .game.Msg.MEntry:map .game.Msg:message");
}

TEST_F(PbSchemaInfo, FieldAndFields) {
    struct Case { const char* call; const char* expected; } cases[] = {
        {"pb.field('game.Msg', 'id')", "id,1,int32,nil,optional"},
        {"pb.field('game.Msg', 'list')", "list,2,int32,nil,packed"},
        {"pb.field('game.Msg', 'names')", "names,3,string,nil,repeated"},
        {"pb.field('game.Msg', 'm')", "m,4,.game.Msg.MEntry,nil,repeated"},
        {"pb.field('game.Msg', 'child')", "child,5,.game.Msg,nil,optional"},
        {"pb.field('game.Msg', 'b')", "b,7,int32,nil,optional,pick,0"},   // the oneof's index, from 0
        {"pb.field('game.Msg', 6)", "a,6,string,nil,optional,pick,0"},
        {"select('#', pb.field('game.Msg', 'nope'))", "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(lua.Run(std::string("return ") + c.call), c.expected) << c.call;
    EXPECT_EQ(lua.Run(R"(
        local out = {}
        for name, number, type in pb.fields "game.Msg" do out[#out + 1] = number .. name end
        return table.concat(out, " ")
    )"),
              "1id 2list 3names 4m 5child 6a 7b");
    EXPECT_THAT(lua.Error("pb.fields('game.None')"), HasSubstr("type 'game.None' does not exists"));
}

TEST_F(PbSchemaInfo, EnumAndTypeFmt) {
    EXPECT_EQ(lua.Run("return pb.enum('game.Color', 'BLUE'), pb.enum('game.Color', 1), (pb.enum('game.Color', 9))"),
              "2,GREEN,nil");
    // pb.field and pb.fields treat an enum's values as its fields.
    EXPECT_EQ(lua.Run("local out = {} for n, v in pb.fields 'game.Color' do out[#out + 1] = n .. v end"
                      " return select(2, pb.field('game.Color', 'GREEN')), pb.field('game.Color', 2), table.concat(out, ' ')"),
              "1,BLUE,RED0 GREEN1 BLUE2");
    EXPECT_THAT(lua.Error("pb.enum('game.Msg', 1)"), HasSubstr("enum type expected"));
    // Numbers may come as '#' texts, like everywhere in pb.
    EXPECT_EQ(lua.Run("return pb.enum('game.Color', '#2'), pb.enum('game.Color', '#0x1'), (pb.field('game.Msg', '#7')),"
                      " (pb.field('game.Color', '#2'))"),
              "BLUE,GREEN,b,BLUE");
    EXPECT_THAT(lua.Error("pb.enum('game.Color', '#x')"), HasSubstr("integer format error: '#x'"));
    // Type names to format letters and back.
    struct Case { const char* type; const char* fmt; } cases[] = {
        {"int32", "i"}, {"uint32", "u"}, {"sint32", "j"}, {"fixed32", "x"}, {"sfixed32", "y"},
        {"int64", "I"}, {"uint64", "U"}, {"sint64", "J"}, {"fixed64", "X"}, {"sfixed64", "Y"},
        {"float", "f"}, {"double", "F"}, {"bool", "b"}, {"string", "t"}, {"bytes", "s"},
        {"enum", "v"}, {"message", "S"}, {"group", "g"},
        {"varint", "v"}, {"64bit", "q"}, {"32bit", "d"}, {"gstart", "!"},
        {".game.Msg", "message"}, {".game.Color", "v"}, {"nothing", "!"},
        {"i", "int32"}, {"U", "uint64"}, {"J", "sint64"}, {"y", "sfixed32"}, {"F", "double"},
        {"t", "string"}, {"s", "bytes"}, {"S", "message"}, {"v", "enum"}, {"q", "!"}};
    for (const auto& c : cases)
        EXPECT_EQ(lua.Run(std::string("return (pb.typefmt('") + c.type + "'))"), c.fmt) << c.type;
}

TEST_F(PbSchemaInfo, LoadReportsSuccessAndPosition) {
    EXPECT_EQ(lua.Run("local ok, pos = pb.load(set) return ok, pos == #set + 1"), "true,true");
    EXPECT_EQ(lua.Run("return pb.load('')"), "true,1");
    // The position is where the data stops making sense, at any depth: the value or tag cut short.
    struct Case { const char* data; const char* expected; } cases[] = {
        {"'\\255\\255'", "false,1"},
        {"'\\10\\3\\255\\255\\255'", "false,3"},     // a file entry that is not a file
        {"'\\10\\2\\18\\3'", "false,4"},            // a string of the file cut short
        {"'\\10\\6\\34\\4\\50\\2\\24\\255'", "false,8"},   // a field's number cut short
        {"'\\10\\2\\34\\0'", "false,"},             // a message without a name
        {"'\\10\\7\\34\\5\\10\\1M\\18\\0'", "false,"},   // a field without a name
    };
    for (const auto& c : cases) {
        std::string r = lua.Run(std::string("return pb.load(") + c.data + ")");
        EXPECT_THAT(r, ::testing::StartsWith(c.expected)) << c.data;
    }
    EXPECT_EQ(lua.Run("local ok, pos = pb.load(set .. '\\10\\5ab') return ok, pos == #set + 2"), "false,true");
    EXPECT_THAT(lua.Run("return pb.load(set:sub(1, #set - 3))"), ::testing::StartsWith("false,"));
    EXPECT_THAT(lua.Error("pb.load(42)"), HasSubstr("string/buffer/slice expected"));
}

TEST_F(PbSchemaInfo, LoadFileReadsADescriptorSet) {
    std::string path = std::string(KEEL_BINARY_DIR) + "/pb_schema_test.pb";
    EXPECT_EQ(lua.Run("pb.clear() assert(require('pb.io').dump('" + path + "', set))"
                      " local ok = pb.loadfile('" + path + "') return ok, pb.type('game.Msg')"),
              "true,.game.Msg,Msg,message");
    EXPECT_THAT(lua.Run("return pb.loadfile('/no/such/file.pb')"), HasSubstr("nil,/no/such/file.pb:"));
}

TEST_F(PbSchemaInfo, ClearOneTypeOrAll) {
    EXPECT_EQ(lua.Run("pb.clear('game.Color') return (pb.type('game.Color')), pb.type('game.Msg')"),
              "nil,.game.Msg,Msg,message");
    // A field whose enum type is gone still decodes, as its number.
    EXPECT_EQ(lua.Run("return pb.decode('game.Msg', '\\34\\5\\10\\1x\\16\\2').m.x"), "2");
    EXPECT_EQ(lua.Run("pb.clear('game.Msg', 'id') return (pb.field('game.Msg', 'id')), (pb.field('game.Msg', 'list'))"),
              "nil,list");
    EXPECT_EQ(lua.Run("pb.clear() return (pb.type('game.Msg'))"), "nil");
    EXPECT_EQ(lua.Run("pb.clear('game.Msg') pb.clear('game.Msg', 'id') return 'no error'"), "no error");
}

TEST_F(PbSchemaInfo, LoadingATypeAgainReplacesIt) {
    EXPECT_EQ(lua.Run(R"(
        assert(protoc:load([[syntax = "proto3"; package game; message Msg { string id = 1; }]], "other.proto"))
        local name, number, type, default, label = pb.field("game.Msg", "id")
        return name, number, type, default, label, pb.type("game.Color")
    )"),
              "id,1,string,nil,optional,.game.Color,Color,enum");
}

TEST_F(PbSchemaInfo, PackAndUnpack) {
    EXPECT_EQ(lua.Run("return hex(pb.pack('vs', 300, 'ab'))"), "AC 02 02 61 62");
    EXPECT_EQ(lua.Run("return pb.unpack('\\172\\2\\2ab', 'vs')"), "300,ab");
    // With a message type the values are its fields in number order.
    EXPECT_EQ(lua.Run("pb.option 'encode_order' return hex(pb.pack('game.Msg', 1, {2, 3}))"), "08 01 12 02 02 03");
    EXPECT_EQ(lua.Run("local id, list = pb.unpack('\\8\\1\\18\\2\\2\\3', 'game.Msg') return id, #list, list[2]"),
              "1,2,3");
    EXPECT_EQ(lua.Run("local id, list = pb.unpack('game.Msg', '\\8\\1\\18\\2\\2\\3') return id, #list, list[2]"),
              "1,2,3");
    EXPECT_THAT(lua.Error("pb.pack('z', 1)"), HasSubstr("invalid formater: 'z'"));
    // A buffer after the type collects the bytes; a wrong value is a bad argument.
    EXPECT_EQ(lua.Run("local b = require('pb.buffer').new('\\255') return pb.pack('game.Msg', b, 1) == b, b:tohex()"),
              "true,FF 08 01");
    EXPECT_THAT(lua.Error("pb.pack('game.Msg', 1, 2)"), HasSubstr("bad argument #3 to 'pack' (table expected at field 'list'"));
}

// pb.unpack gives an absent field what a decode of the type would fill in: a message field (a
// repeated or map one too) an empty message of its type, decoded with its defaults.
TEST_F(PbSchemaInfo, UnpackGivesDefaultsForAbsentFields) {
    EXPECT_EQ(lua.Run("local id, list, names, m, child = pb.unpack('game.Msg', '')"
                      " return id, dump(list), dump(names), dump(m), dump(child)"),
              "0,{},{},{key=\"\",value=\"RED\"},{id=0,list={},m={},names={}}");
    EXPECT_EQ(lua.Run("pb.option 'no_default_values' return pb.unpack('game.Msg', '')"), "nil,nil,nil,nil,nil,nil,nil");
    // The message's own decode hook is not run; those of the values inside are.
    EXPECT_EQ(lua.Run(R"(
        pb.option "auto_default_values"
        pb.option "enable_hooks"
        local calls = 0
        pb.hook("game.Msg", function() calls = calls + 1 end)
        local id, _, _, _, child = pb.unpack("game.Msg", "\8\3\42\2\8\4")
        pb.option "disable_hooks"
        return id, child.id, calls
    )"),
              "3,4,1");
}

TEST_F(PbSchemaInfo, TypesIteratorIsStateless) {
    EXPECT_EQ(lua.Run(R"(
        local next_type = pb.types()
        local first = next_type(nil, nil)
        local second = next_type(nil, first)
        pb.clear(second)
        return first < second, next_type(nil, first) ~= second, next_type(nil, "not-a-name"), (next_type(nil, ".~"))
    )"),
              "true,true,nil,nil");
}

// A state set as the default is the one used whenever no state is current.
TEST_F(PbSchemaInfo, StateSetDefault) {
    EXPECT_EQ(lua.Run(R"(
        local mine = pb.state()
        mine:setdefault()
        pb.state(nil)
        local again = pb.state()
        return again == mine, (pb.type("game.Msg"))
    )"),
              "true,.game.Msg");
}

// A field whose descriptor gives no type is loaded, and refused when used.
TEST_F(PbSchemaInfo, FieldWithoutAType) {
    ASSERT_EQ(lua.Run(R"lua(
        local b = require("pb.buffer").new()
        -- file { message_type { name "NoType" field { name "f" number 1 label 1 } } }
        b:pack("v(v(vsv(vsvvvv)))", 10, 34, 10, "NoType", 18, 10, "f", 24, 1, 32, 1)
        assert(pb.load(b:result()))
    )lua"), "");
    EXPECT_THAT(lua.Error("pb.encode('NoType', {f = 1})"), HasSubstr("unknown type <unknown> (0)"));
    EXPECT_THAT(lua.Error("pb.decode('NoType', '\\8\\1')"),
                HasSubstr("type mismatch for field 'f' at offset 2, <unknown> expected for type <unknown>, got varint"));
    EXPECT_THAT(lua.Error("pb.decode('NoType', '\\14\\1')"), HasSubstr("unknown type <unknown> (0)"));
}

TEST_F(PbSchemaInfo, HexHelpers) {
    EXPECT_EQ(lua.Run("return pb.tohex('\\0\\10\\255'), pb.tohex('abc', 2), pb.tohex('')"), "00 0A FF,62 63,");
    EXPECT_EQ(lua.Run("return pb.fromhex('61 62 6a') == 'abj'"), "true");
}

}  // namespace
