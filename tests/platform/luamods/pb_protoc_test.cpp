// protoc: parse, compile, load, imports and the unknown import/type handlers.
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/platform/luamods/pb_lua_fixture.h"

using ::testing::HasSubstr;

namespace {

class Protoc : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::path(KEEL_BINARY_DIR) / "protoc_test" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "sub");
        Write("common.proto", "syntax = \"proto3\"; package common; message Id { int64 value = 1; }");
        Write("sub/user.proto",
              "syntax = \"proto3\"; import \"common.proto\"; package user; message User { common.Id id = 1; }");
        ASSERT_EQ(lua.Run("p = protoc.new() p:addpath('" + dir.string() + "')"), "");
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    std::filesystem::path dir;
    PbLua lua;
};

TEST_F(Protoc, ParseGivesTheFileDescriptorTable) {
    EXPECT_EQ(lua.Run(R"(
        local t = p:parse([[
          syntax = "proto3"; package shop;
          message Offer { int32 price = 1; repeated Tag tags = 2; Kind kind = 3; }
          message Tag { string name = 1; }
          enum Kind { NONE = 0; SALE = 1; }
        ]], "shop.proto")
        local f = t.message_type[1].field
        return t.name, t.package, t.syntax, t.message_type[1].name, f[1].type, f[2].label, f[2].type_name,
               f[3].type, t.enum_type[1].value[2].name, p.loaded["shop.proto"] ~= nil
    )"),
              "shop.proto,shop,proto3,Offer,TYPE_INT32,LABEL_REPEATED,.shop.Tag,TYPE_ENUM,SALE,true");
}

TEST_F(Protoc, CompileGivesADescriptorSetThatPbLoads) {
    EXPECT_EQ(lua.Run(R"(
        local bytes = p:compile("message A { optional int32 x = 1; }", "a.proto")
        local set = pb.decode("google.protobuf.FileDescriptorSet", bytes)
        assert(pb.load(bytes))
        return #set.file, set.file[1].name, hex(pb.encode("A", {x = 300}))
    )"),
              "1,a.proto,08 AC 02");
}

TEST_F(Protoc, LoadReturnsPbLoadResults) {
    EXPECT_EQ(lua.Run("local ok, pos = p:load('message B { optional string s = 1; }') return ok, type(pos)"),
              "true,number");
    EXPECT_EQ(lua.Run("return pb.type('B')"), ".B,B,message");
    // The module table is itself a compiler.
    EXPECT_EQ(lua.Run("assert(protoc:load 'message C { optional bool b = 1; }') return pb.type('C')"), ".C,C,message");
}

TEST_F(Protoc, ParseErrorsNameFileLineAndColumn) {
    struct Case { const char* text; const char* message;
    } cases[] = {
        {"message A {\\n  int32 x = ;\\n}", "<input>:2:3: Expected \"required\""},
        {"message A { optional int32 x = 1 2; }", "<input>:1:35: Expected"},
        {"syntax = \\\"proto4\\\";", "<input>:1:10:"},
        {"message A {\\n  optional Missing m = 1;\\n}",
         "<input>:2:12: \"Missing\" is not defined."},
        {"message A { optional int32 x = 1; optional int32 y = 1; }",
         "<input>:1:54: Field number 1 has already been used"},
        {"message A { optional int32 x = 1; }\\nmessage A {}",
         "<input>:2:9: \"A\" is already defined."},
        {"message A { optional int32 x = 1 [nope = 1]; }", "<input>:1:35: Option \"nope\" unknown."},
        {"message A { optional int32 x = 1 [(nope) = 1]; }", "<input>:1:35: Option \"(nope)\" unknown."},
        {"message A { optional int32 x = 1 [packed = 3]; }", "Value of option \"packed\" does not fit its type."},
        {"message A {}\\nimport \\\"nowhere.proto\\\";",
         "<input>:2:1: module 'nowhere.proto' not found"},
        {"\\255\\0garbage", "<input>:1:"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(lua.Error(std::string("p:compile(\"") + c.text + "\")"), HasSubstr(c.message)) << c.text;
    EXPECT_THAT(lua.Error("p:compile('message A {', 'named.proto')"), HasSubstr("named.proto:1:"));
    EXPECT_THAT(lua.Error("p:compile('import \"named.proto\";', 'named.proto')"),
                HasSubstr("named.proto:1:1: import cycle through 'named.proto'"));
    EXPECT_THAT(lua.Error("p:compile(nil)"), HasSubstr("string expected"));
}

// Text the parser's grammar is stricter about: a statement's ';' may be missing, and a bool
// default may be any identifier (standing for no default).
TEST_F(Protoc, LooserGrammarOfProtoFiles) {
    struct Case { const char* text; const char* check; const char* expected; } cases[] = {
        {"message A { optional int32 x = 1 }", "hex(pb.encode('A', {x = 1}))", "08 01"},
        {"syntax = 'proto3'\\nmessage A { int32 x = 1; }", "hex(pb.encode('A', {x = 1}))", "08 01"},
        {"enum E { A = 1; B = 2 } message A { optional E e = 1 }", "pb.enum('E', 'B')", "2"},
        {"message A { optional bool b = 1 [default = maybe]; optional bool c = 2 [default = true]; }",
         "dump(pb.defaults('A'))", "{c=true}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lua.Run(std::string("pb.clear() assert(p:load(\"") + c.text + "\")) return " + c.check), c.expected)
            << c.text;
    EXPECT_EQ(lua.Run(R"(
        p:parse("syntax = 'proto2'; message Lib { optional int32 v = 1; }", "lib.proto")
        p.include_imports = true
        assert(p:load("import 'lib.proto'\n\nmessage M { optional Lib l = 1; }"))
        return hex(pb.encode("M", {l = {v = 1}}))
    )"),
              "0A 02 08 01");
}

// Only the checks that keep data from being lost remain of a descriptor pool's validation.
TEST_F(Protoc, AcceptsWhatThePoolWouldRefuse) {
    EXPECT_EQ(lua.Run(R"(
        assert(p:load([[
          syntax = "proto3";
          enum Kind { HOME = 1; WORK = 2; }
          message P {
            Kind kind = 1;
            map<string, int32> m = 2 [packed = true];
            int32 id = 200;
            extensions 100 to 199;
          }
        ]], "p.proto"))
        assert(p:load [[ syntax = "proto3"; import "p.proto"; extend P { string tag = 100; } ]])
        return hex(pb.encode("P", {kind = "WORK", m = {a = 1}, tag = "x"})), pb.decode("P", "").kind
    )"),
              "08 02 12 05 0A 01 61 10 01 A2 06 01 78,0");
}

// Extensions join their message whenever it is loaded, before or after them; custom options are
// kept as the option message's fields of their number.
TEST_F(Protoc, ExtensionsAndCustomOptions) {
    EXPECT_EQ(lua.Run(R"(
        p.unknown_type = true
        assert(p:load([[
          syntax = "proto2";
          extend google.protobuf.EnumValueOptions { optional string label = 51000; }
          extend Later { optional string note = 100; }
        ]], "opts.proto"))
        p.unknown_type = nil
        local set = p:compile([[
          syntax = "proto2";
          import "opts.proto";
          enum Mood { CALM = 1 [(label) = "calm"]; }
          message Later { optional int32 id = 1; extensions 100 to max; }
        ]])
        assert(pb.load(set))
        local file = pb.decode("google.protobuf.FileDescriptorSet", set).file[1]
        return file.enum_type[1].value[1].options.label, hex(pb.encode("Later", {note = "n"}))
    )"),
              "calm,A2 06 01 6E");
}

TEST_F(Protoc, ImportsFromPathsBuiltinsAndLoadedText) {
    EXPECT_EQ(lua.Run(R"(
        -- Without include_imports only the named file is loaded: imports are checked, not loaded.
        assert(p:loadfile("sub/user.proto"))
        local missing = pb.type("common.Id")
        assert(p:loadfile("common.proto"))
        local d = pb.encode("user.User", {id = {value = 5}})
        return missing, hex(d), pb.decode("user.User", d).id.value, p.loaded["common.proto"] ~= nil
    )"),
              "nil,0A 02 08 05,5,true");
    EXPECT_EQ(lua.Run(R"(
        p.include_imports = true
        assert(p:load([[syntax = "proto3"; import "google/protobuf/timestamp.proto";
                        message Ev { google.protobuf.Timestamp at = 1; }]]))
        return hex(pb.encode("Ev", {at = {seconds = 1}}))
    )"),
              "0A 02 08 01");
    // Text parsed earlier satisfies a later import by name.
    EXPECT_EQ(lua.Run(R"(
        local q = protoc.new()
        q:parse("syntax = 'proto3'; package lib; message L { int32 v = 1; }", "lib.proto")
        q.include_imports = true
        assert(q:load("syntax = 'proto3'; import 'lib.proto'; message M { lib.L l = 1; }", "m.proto"))
        return hex(pb.encode("M", {l = {v = 2}}))
    )"),
              "0A 02 08 02");
}

TEST_F(Protoc, IncludeImportsPutsDependenciesInTheSet) {
    EXPECT_EQ(lua.Run(R"(
        local function files(bytes)
          local names = {}
          for _, f in ipairs(pb.decode("google.protobuf.FileDescriptorSet", bytes).file) do names[#names + 1] = f.name end
          return table.concat(names, " ")
        end
        local without = files(p:compilefile("sub/user.proto"))
        p.include_imports = true
        return without, files(p:compilefile("sub/user.proto"))
    )"),
              "sub/user.proto,common.proto sub/user.proto");
}

TEST_F(Protoc, UnknownImportHandlers) {
    const char* text = "'syntax = \"proto3\"; import \"gone.proto\"; message Z { int32 a = 1; }'";
    EXPECT_THAT(lua.Error(std::string("p:load(") + text + ")"), HasSubstr("module 'gone.proto' not found"));
    EXPECT_EQ(lua.Run(std::string("p.unknown_import = true assert(p:load(") + text + ")) return pb.type('Z')"),
              ".Z,Z,message");
    EXPECT_EQ(lua.Run(std::string("p.unknown_import = '^go' return (p:compile(") + text + ")) ~= nil"), "true");
    EXPECT_THAT(lua.Error(std::string("p.unknown_import = '^other' p:compile(") + text + ")"), HasSubstr("not found"));
    EXPECT_EQ(lua.Run(std::string(R"(
        local asked
        p.unknown_import = function(self, name)
          asked = name
          return self:parse("syntax = 'proto3'; message G { int32 g = 1; }", name)
        end
        p.include_imports = true
        assert(p:load()") + text + R"())
        return asked, pb.type("G")
    )"),
              "gone.proto,.G,G,message");
}

TEST_F(Protoc, UnknownTypeHandlers) {
    const char* text = "'message U { optional Foo.Bar f = 1; optional Baz z = 2; }'";
    EXPECT_THAT(lua.Error(std::string("p:compile(") + text + ")"), HasSubstr("is not defined"));
    EXPECT_EQ(lua.Run(std::string("p.unknown_type = true return (p:compile(") + text + ")) ~= nil"), "true");
    EXPECT_THAT(lua.Error(std::string("p.unknown_type = '^Foo' p:compile(") + text + ")"), HasSubstr("\"Baz\""));
    EXPECT_EQ(lua.Run(std::string(R"(
        assert(p:load("enum E { E0 = 0; E1 = 1; } message Real { optional int32 r = 1; }"))
        p.unknown_type = function(self, name)
          if name == "Baz" then return ".E", "enum" end
          return ".Real", "message"
        end
        assert(p:load()") + text + R"())
        local _, _, ftype = pb.field("U", "f")
        local _, _, ztype = pb.field("U", "z")
        return ftype, ztype, hex(pb.encode("U", {f = {r = 1}, z = "E1"}))
    )"),
              ".Real,.E,0A 02 08 01 10 01");
    // An import handler that finds its file leaves type checking to unknown_type.
    EXPECT_EQ(lua.Run(R"(
        p.unknown_import = function(self, name) return self:parse("message Found {}", "found_" .. name) end
        p.unknown_type = function(self, name) return ".Real", "message" end
        assert(p:load("import 'lost.proto'; message V { optional Typo t = 1; }"))
        return (select(3, pb.field("V", "t")))
    )"),
              ".Real");
    EXPECT_THAT(lua.Error("p.unknown_type = nil p:compile(\"import 'lost.proto'; message V { optional Typo t = 1; }\")"),
                HasSubstr("\"Typo\" is not defined"));
}

TEST_F(Protoc, Proto3OptionalIsAcceptedUnlessTurnedOff) {
    const char* text =
        "'syntax = \"proto3\";\\nmessage O {\\n  message N { optional string s = 1; }\\n}'";
    EXPECT_EQ(lua.Run(std::string("return p:parse(") + text +
                      ").message_type[1].nested_type[1].field[1].proto3_optional"),
              "true");
    EXPECT_THAT(lua.Error(std::string("p.proto3_optional = false p:compile(") + text + ")"),
                HasSubstr("<input>:3:24: proto3 disallow 'optional' label"));
    // Only proto3 message fields are affected.
    EXPECT_EQ(lua.Run(R"(
        p.proto3_optional = false
        local proto2 = p:compile("message P2 { optional int32 x = 1; }")
        local ext = p:compile([[syntax = "proto3"; import "google/protobuf/descriptor.proto";
                                extend google.protobuf.FieldOptions { optional int32 tag = 50000; }]])
        p.proto3_optional = true
        return type(proto2), type(ext), type(p:compile("syntax = 'proto3'; message O3 { optional int32 x = 1; }"))
    )"),
              "string,string,string");
}

TEST_F(Protoc, ReloadPutsDescriptorTypesIntoANewState) {
    EXPECT_EQ(lua.Run(R"(
        local old = pb.state(nil)
        local before = pb.type("google.protobuf.FileDescriptorSet")
        assert(protoc.reload())
        local after = pb.type("google.protobuf.FileDescriptorSet")
        pb.state(old)
        return before, after
    )"),
              "nil,.google.protobuf.FileDescriptorSet");
}

TEST_F(Protoc, InstancesKeepTheirOwnState) {
    EXPECT_EQ(lua.Run(R"(
        local a, b = protoc.new(), protoc.new()
        a:parse("message X1 {}", "x.proto")
        return a.loaded["x.proto"] ~= nil, b.loaded["x.proto"], #b.paths, getmetatable(a).__index == protoc
    )"),
              "true,nil,0,true");
    EXPECT_THAT(lua.Error("p:loadfile('missing.proto')"), HasSubstr("cannot open file 'missing.proto'"));
}

}  // namespace
