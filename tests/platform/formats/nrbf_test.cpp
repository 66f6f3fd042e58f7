// NRBF reader, writer and graph dump: the .NET fixtures, every record kind, damaged streams.
#include "platform/formats/nrbf.h"

#include <bit>
#include <cstdint>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/platform/formats/fixtures.h"

namespace keel::formats::nrbf {
namespace {

using testing::Bytes;
using testing::ReadBytes;

const char* const DOTNET_STREAMS[] = {"config.bin",     "config_long_run.bin", "config_null_list.bin", "config_plain.bin",
                                      "buff.bin",       "buff_empty.bin",      "buff_null_dic.bin",    "buff_plain.bin"};

const Object& Deref(const Graph& g, const Value& v) {
    EXPECT_EQ(v.kind, Value::Kind::Object);
    const Object* o = g.Find(v.object);
    EXPECT_NE(o, nullptr);
    return *o;
}

TEST(Nrbf, DotNetStreamsReadAndWriteBackByteForByte) {
    for (const char* name : DOTNET_STREAMS) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = ReadBytes(name);
        ASSERT_FALSE(bytes.empty());
        Result<Graph> g = Read(bytes);
        ASSERT_TRUE(g.ok()) << g.status().message();
        Result<std::vector<uint8_t>> again = Write(g.value());
        ASSERT_TRUE(again.ok()) << again.status().message();
        EXPECT_EQ(again.value(), bytes);
    }
}

TEST(Nrbf, ConfigStreamKeepsSharingNullRunsAndCapacity) {
    Result<Graph> r = Read(ReadBytes("config.bin"));
    ASSERT_TRUE(r.ok()) << r.status().message();
    const Graph& g = r.value();
    ASSERT_EQ(g.libraries.size(), 1u);
    EXPECT_EQ(g.libraries.begin()->second, "Resource, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");

    const Object& root = *g.Find(g.rootId);
    EXPECT_EQ(g.ClassOf(root).name, "AssetBundleConfig");
    const Object& list = Deref(g, root.values[0]);
    EXPECT_EQ(g.ClassOf(list).members[0].name, "_items");
    EXPECT_EQ(list.values[1].AsInt(), 8);  // _size
    const Object& items = Deref(g, list.values[0]);
    ASSERT_EQ(items.values.size(), 16u);  // capacity
    for (size_t i : {2u, 5u, 6u, 8u, 15u}) EXPECT_TRUE(items.values[i].IsNull()) << i;

    // Five ABBase objects share one class record (the rest reuse it by id).
    int abClasses = 0;
    for (const auto& c : g.classes) abClasses += c.name == "ABBase";
    EXPECT_EQ(abClasses, 1);
    // "common" is one string object: the second entry's dependency list refers to it again.
    const Object& first = Deref(g, items.values[0]);
    const Object& deps = Deref(g, first.values[4]);
    const Object& depItems = Deref(g, deps.values[0]);
    const Object& fourth = Deref(g, items.values[3]);
    EXPECT_EQ(depItems.values[0].object, fourth.values[2].object);
    EXPECT_EQ(Deref(g, fourth.values[2]).text, "common");
}

TEST(Nrbf, LongNullRunsUseTheFourByteCount) {
    std::vector<uint8_t> bytes = ReadBytes("config_long_run.bin");
    Result<Graph> g = Read(bytes);
    ASSERT_TRUE(g.ok()) << g.status().message();
    bool sawLongRun = false;
    for (const auto& o : g->objects) {
        if (o.kind == ObjectKind::Array && o.values.size() == 600) {
            sawLongRun = true;
            EXPECT_TRUE(o.values[3].IsNull() && o.values[599].IsNull());
        }
    }
    EXPECT_TRUE(sawLongRun);
}

// Every record kind the reader knows, laid out with the ids the writer would give them, so the
// stream also comes back byte for byte.
Bytes EveryRecordKind() {
    Bytes s;
    s.Header(1).Library(2, "Lib");
    s.U8(5).I32(1).Str("Root").I32(6).Str("i").Str("s").Str("o").Str("arr").Str("objs").Str("c");
    s.Raw({0, 1, 2, 7, 5, 4}).U8(8).U8(6).Str("Child").I32(2).I32(2);
    s.I32(-5);                                          // i
    s.U8(6).I32(3).Str("hello");                        // s: string written in place
    s.U8(8).U8(11).I32(std::bit_cast<int32_t>(2.5f));   // o: boxed Single
    s.U8(9).I32(4);                                     // arr
    s.U8(9).I32(5);                                     // objs
    s.U8(3).I32(-6).Str("Child").I32(1).Str("x").I32(2);  // c: untyped class in place
    s.U8(8).U8(7).Raw({0xFE, 0xFF});                    // x = (Int16)-2
    s.U8(15).I32(4).I32(2).U8(6);                       // double[2]
    for (double d : {1.5, -2.0}) {
        auto bits = std::bit_cast<uint64_t>(d);
        for (int i = 0; i < 8; ++i) s.U8(static_cast<uint8_t>(bits >> (8 * i)));
    }
    s.U8(16).I32(5).I32(5);                             // object[5]
    s.U8(9).I32(3);                                     // the shared string
    s.U8(13).U8(2);                                     // two nulls
    // Child again, by metadata id; its id is -8 as meeting "hello" again took count 7.
    s.U8(1).I32(-8).I32(-6).U8(8).U8(7).Raw({7, 0});
    s.U8(10);                                           // one null
    s.End();
    return s;
}

TEST(Nrbf, ReadsEveryRecordKindAndWritesItBack) {
    Bytes s = EveryRecordKind();
    Result<Graph> r = Read(s.b);
    ASSERT_TRUE(r.ok()) << r.status().message();
    const Graph& g = r.value();
    const Object& root = *g.Find(1);
    EXPECT_EQ(root.values[0].AsInt(), -5);
    EXPECT_EQ(Deref(g, root.values[1]).text, "hello");
    EXPECT_EQ(root.values[2].primitive, PrimitiveType::Single);
    EXPECT_EQ(root.values[2].AsSingle(), 2.5f);
    const Object& doubles = Deref(g, root.values[3]);
    EXPECT_EQ(doubles.values[1].AsDouble(), -2.0);
    const Object& child = Deref(g, root.values[5]);
    EXPECT_TRUE(child.inlined);
    EXPECT_FALSE(g.ClassOf(child).typed);
    EXPECT_EQ(child.values[0].AsInt(), -2);
    const Object& objs = Deref(g, root.values[4]);
    ASSERT_EQ(objs.values.size(), 5u);
    EXPECT_EQ(objs.values[0].object, root.values[1].object);
    EXPECT_TRUE(objs.values[1].IsNull() && objs.values[2].IsNull() && objs.values[4].IsNull());
    const Object& again = Deref(g, objs.values[3]);
    EXPECT_EQ(again.classIndex, child.classIndex);
    EXPECT_EQ(again.values[0].AsInt(), 7);

    Result<std::vector<uint8_t>> w = Write(g);
    ASSERT_TRUE(w.ok()) << w.status().message();
    EXPECT_EQ(w.value(), s.b);
}

TEST(Nrbf, ReadsMultiDimensionalBinaryArrays) {
    Bytes s;
    s.Header(1).U8(7).I32(1).U8(2).I32(2).I32(2).I32(3).U8(0).U8(8);
    for (int i = 0; i < 6; ++i) s.I32(i * 10);
    s.End();
    Result<Graph> g = Read(s.b);
    ASSERT_TRUE(g.ok()) << g.status().message();
    const Object& a = *g->Find(1);
    EXPECT_EQ(a.lengths, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(a.values[5].AsInt(), 50);
    Result<std::vector<uint8_t>> w = Write(g.value());
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(w.value(), s.b);
}

TEST(Nrbf, NullRunsOfAnyLengthFillTheirArray) {
    // object[3] with element records `elements`; strings "a" and "b" are written in place.
    struct Case {
        const char* name;
        Bytes elements;
        std::vector<const char*> expected;  // nullptr for a null element
    };
    Bytes a = Bytes().U8(6).I32(2).Str("a");
    Bytes b = Bytes().U8(6).I32(3).Str("b");
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes s;
        for (const Bytes& p : parts) s.b.insert(s.b.end(), p.b.begin(), p.b.end());
        return s;
    };
    const Case cases[] = {
        {"single nulls", join({Bytes().U8(10), a, Bytes().U8(10)}), {nullptr, "a", nullptr}},
        {"short run", join({a, Bytes().U8(13).U8(2)}), {"a", nullptr, nullptr}},
        {"long run", join({Bytes().U8(14).I32(2), a}), {nullptr, nullptr, "a"}},
        {"empty short run first",
         join({Bytes().U8(13).U8(0), a, b, Bytes().U8(10)}),
         {"a", "b", nullptr}},
        {"empty long run between",
         join({a, Bytes().U8(14).I32(0), b, Bytes().U8(10)}),
         {"a", "b", nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes s = Bytes().Header(1).U8(16).I32(1).I32(3);
        s.b.insert(s.b.end(), c.elements.b.begin(), c.elements.b.end());
        s.End();
        Result<Graph> g = Read(s.b);
        ASSERT_TRUE(g.ok()) << g.status().message();
        const Object& array = *g->Find(1);
        ASSERT_EQ(array.values.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            if (c.expected[i] == nullptr) {
                EXPECT_TRUE(array.values[i].IsNull()) << i;
            } else {
                EXPECT_EQ(Deref(g.value(), array.values[i]).text, c.expected[i]) << i;
            }
        }
    }
}

// A class record "C" (id `id`, library 2) with one Object member whose value record follows.
Bytes OneMemberClass(int32_t id) {
    Bytes s;
    s.Header(1).Library(2, "Lib").U8(5).I32(id).Str("C").I32(1).Str("m").U8(2).I32(2);
    return s;
}

struct Damaged {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;  // part of the expected message
};

std::vector<Damaged> DamagedStreams() {
    std::vector<Damaged> cases;
    cases.push_back({"empty", {}, "truncated"});
    cases.push_back({"header only", Bytes().Header().b, "truncated"});
    cases.push_back({"not a header", Bytes().U8(5).I32(1).b, "does not start with a header"});
    cases.push_back({"wrong version", Bytes().U8(0).I32(1).I32(-1).I32(2).I32(0).End().b, "version"});
    cases.push_back({"unknown record type", Bytes().Header().U8(0x2A).b, "unexpected record type 42"});
    cases.push_back({"reference at top level", Bytes().Header().U8(9).I32(1).End().b, "at top level"});
    cases.push_back({"huge string length", Bytes().Header().U8(6).I32(1).Raw({0xFF, 0xFF, 0xFF, 0xFF, 0x07}).Str("x").End().b,
                     "exceeds"});
    cases.push_back({"length prefix too long", Bytes().Header().U8(6).I32(1).Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}).End().b,
                     "invalid string length prefix"});
    cases.push_back({"huge member count", Bytes().Header().Library(2, "L").U8(5).I32(1).Str("C").I32(0x7FFFFFFF).End().b,
                     "member count"});
    cases.push_back({"negative member count", Bytes().Header().Library(2, "L").U8(5).I32(1).Str("C").I32(-1).End().b, "negative"});
    cases.push_back({"huge object array", Bytes().Header().U8(16).I32(1).I32(0x7FFFFFFF).U8(14).I32(0x7FFFFFFF).End().b,
                     "larger than a stream of this size can hold"});
    cases.push_back({"huge primitive array", Bytes().Header().U8(15).I32(1).I32(0x10000000).U8(8).End().b, "bytes left"});
    cases.push_back({"huge binary array", Bytes().Header().U8(7).I32(1).U8(2).I32(2).I32(0x10000).I32(0x10000).U8(1).End().b,
                     "larger than a stream"});
    cases.push_back({"bad rank", Bytes().Header().U8(7).I32(1).U8(0).I32(0).U8(1).End().b, "rank"});
    cases.push_back({"dangling reference", OneMemberClass(1).U8(9).I32(77).End().b, "missing object 77"});
    cases.push_back({"self reference", OneMemberClass(1).U8(9).I32(1).End().b, "reference cycle"});
    {
        // 1 -> 3 (array) -> 1.
        Bytes s = OneMemberClass(1);
        s.U8(9).I32(3).U8(16).I32(3).I32(1).U8(9).I32(1).End();
        cases.push_back({"cycle through an array", s.b, "reference cycle"});
    }
    cases.push_back({"unknown metadata id", Bytes().Header().U8(1).I32(1).I32(99).End().b, "unknown metadata id 99"});
    cases.push_back({"undeclared library", Bytes().Header().U8(5).I32(1).Str("C").I32(0).I32(9).End().b, "undeclared library 9"});
    cases.push_back({"null run outside an array", OneMemberClass(1).U8(13).U8(2).End().b, "outside an array"});
    cases.push_back({"null run overruns", Bytes().Header().U8(16).I32(1).I32(2).U8(13).U8(3).End().b, "overruns"});
    cases.push_back({"negative null run", Bytes().Header().U8(16).I32(1).I32(2).U8(14).I32(-4).End().b, "negative null count"});
    cases.push_back({"duplicate object id", Bytes().Header().U8(6).I32(1).Str("a").U8(6).I32(1).Str("b").End().b, "used twice"});
    cases.push_back({"invalid primitive type",
                     Bytes().Header().Library(2, "L").U8(5).I32(1).Str("C").I32(1).Str("m").U8(0).U8(4).I32(2).End().b,
                     "invalid primitive type 4"});
    cases.push_back({"invalid member type",
                     Bytes().Header().Library(2, "L").U8(5).I32(1).Str("C").I32(1).Str("m").U8(9).I32(2).End().b, "invalid member type"});
    cases.push_back({"missing root", Bytes().Header(5).U8(6).I32(1).Str("a").End().b, "root object 5"});
    cases.push_back({"library declared twice", Bytes().Header().Library(2, "a").Library(2, "b").End().b, "declared twice"});
    {
        // Value records nested in place 100 deep.
        Bytes s = OneMemberClass(1);
        for (int i = 0; i < 100; ++i) s.U8(1).I32(-(i + 2)).I32(1);
        cases.push_back({"nesting too deep", s.b, "nest deeper"});
    }
    return cases;
}

TEST(Nrbf, DamagedStreamsFailWithAClearError) {
    for (const Damaged& c : DamagedStreams()) {
        SCOPED_TRACE(c.name);
        Result<Graph> g = Read(c.bytes);
        ASSERT_FALSE(g.ok());
        EXPECT_NE(g.status().message().find(c.error), std::string::npos) << g.status().message();
        EXPECT_EQ(g.status().message().rfind("NRBF: ", 0), 0u);
    }
}

TEST(Nrbf, EveryTruncationAndByteFlipOfARealStreamFailsCleanly) {
    std::vector<uint8_t> bytes = ReadBytes("buff.bin");
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        ASSERT_FALSE(Read(prefix).ok()) << n;
    }
    // Flipped bytes may still form a valid stream; the reader must just never misbehave.
    for (size_t i = 0; i < bytes.size(); ++i) {
        for (uint8_t v : {uint8_t{0x00}, uint8_t{0x7F}, uint8_t{0xFF}}) {
            std::vector<uint8_t> flipped = bytes;
            flipped[i] = v;
            Result<Graph> g = Read(flipped);
            if (g.ok()) {
                EXPECT_TRUE(Write(g.value()).ok());
            }
        }
    }
}

TEST(Nrbf, WriterRefusesInconsistentGraphs) {
    Result<Graph> g = Read(OneMemberClass(1).U8(10).End().b);
    ASSERT_TRUE(g.ok()) << g.status().message();
    Graph dangling = g.value();
    dangling.objects[0].values[0] = Value::Ref(42);
    EXPECT_FALSE(Write(dangling).ok());
    Graph noRoot = g.value();
    noRoot.rootId = 9;
    EXPECT_FALSE(Write(noRoot).ok());
}

TEST(Nrbf, GraphFindsObjectsByAnyIdAndRefusesATakenOne) {
    // Small ids go to a plain table, negative and far-off ones to a map; an id placed in the map
    // stays found, and taken, once the table has grown past it.
    Graph g;
    const int32_t ids[] = {-7, 5000, 1, 0, INT32_MAX, 2};
    for (int32_t id : ids) {
        Object o;
        o.id = id;
        ASSERT_TRUE(g.AddObject(std::move(o)).has_value()) << id;
    }
    for (int32_t id = 3; id < 6000; ++id) {
        if (id == 5000) continue;
        Object o;
        o.id = id;
        ASSERT_TRUE(g.AddObject(std::move(o)).has_value()) << id;
    }
    for (int32_t id : {-7, 5000, 1, 0, INT32_MAX, 2, 3, 4999, 5001, 5999}) {
        const Object* o = g.Find(id);
        ASSERT_NE(o, nullptr) << id;
        EXPECT_EQ(o->id, id);
    }
    EXPECT_EQ(g.Find(-1), nullptr);
    EXPECT_EQ(g.Find(6000), nullptr);
    EXPECT_EQ(g.Find(INT32_MAX - 1), nullptr);
    for (int32_t id : {-7, 5000, 0, INT32_MAX, 5999}) {
        Object o;
        o.id = id;
        EXPECT_FALSE(g.AddObject(std::move(o)).has_value()) << id;
    }
    EXPECT_EQ(g.objects.size(), 6002u);
}

TEST(Nrbf, DumpListsObjectsWithMembersAndReferences) {
    Result<Graph> g = Read(EveryRecordKind().b);
    ASSERT_TRUE(g.ok());
    nlohmann::json j = nlohmann::json::parse(DumpJson(g.value()));
    EXPECT_EQ(j["header"]["rootId"], 1);
    EXPECT_EQ(j["libraries"][0]["name"], "Lib");
    const auto& root = j["objects"][0];
    EXPECT_EQ(root["class"], "Root");
    EXPECT_EQ(root["members"][0]["name"], "i");
    EXPECT_EQ(root["members"][0]["primitive"], "Int32");
    EXPECT_EQ(root["members"][0]["value"], -5);
    EXPECT_EQ(root["members"][1]["value"]["$ref"], 3);
    EXPECT_EQ(root["members"][2]["value"]["$primitive"], "Single");
    EXPECT_EQ(root["members"][2]["value"]["value"], 2.5);
    EXPECT_EQ(root["members"][5]["typeName"], "Child");
    bool sawArray = false;
    for (const auto& o : j["objects"]) {
        if (o["id"] == 5) {
            sawArray = true;
            EXPECT_EQ(o["record"], "ArraySingleObject");
            EXPECT_EQ(o["items"].size(), 5u);
            EXPECT_TRUE(o["items"][1].is_null());
        }
    }
    EXPECT_TRUE(sawArray);
}

}  // namespace
}  // namespace keel::formats::nrbf
