// AssetBundleConfig: the .NET binary and XML forms decoded exactly, written back, and refused
// when damaged.
#include "shell/resource/asset_bundle_config.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/formats/nrbf.h"
#include "platform/formats/nrbf_objects.h"
#include "tests/platform/formats/fixtures.h"

namespace keel::shell {
namespace {

using formats::testing::ExpectedJson;
using formats::testing::ReadBytes;
using formats::testing::ReadText;
namespace nrbf = formats::nrbf;

TEST(AssetBundleConfig, DecodesDotNetStreamsExactly) {
    for (const char* name : {"config", "config_long_run", "config_null_list", "config_plain"}) {
        SCOPED_TRACE(name);
        auto c = AssetBundleConfig::FromNrbf(ReadBytes(std::string(name) + ".bin"));
        ASSERT_TRUE(c.ok()) << c.status().message();
        EXPECT_EQ(c->ToJson(0), ExpectedJson(std::string(name) + ".json"));
    }
}

TEST(AssetBundleConfig, WritesTheBytesOfTheDotNetSerializer) {
    // No object is shared in this fixture but strings, so the same value gives the same bytes.
    std::vector<uint8_t> bytes = ReadBytes("config_plain.bin");
    auto c = AssetBundleConfig::FromNrbf(bytes);
    ASSERT_TRUE(c.ok()) << c.status().message();
    auto written = c->ToNrbf();
    ASSERT_TRUE(written.ok()) << written.status().message();
    EXPECT_EQ(written.value(), bytes);
}

TEST(AssetBundleConfig, RoundTripsThroughItsBinaryForm) {
    for (const char* name : {"config", "config_long_run", "config_null_list"}) {
        SCOPED_TRACE(name);
        auto c = AssetBundleConfig::FromNrbf(ReadBytes(std::string(name) + ".bin"));
        ASSERT_TRUE(c.ok());
        auto bytes = c->ToNrbf();
        ASSERT_TRUE(bytes.ok());
        auto again = AssetBundleConfig::FromNrbf(bytes.value());
        ASSERT_TRUE(again.ok()) << again.status().message();
        EXPECT_EQ(again->ToJson(0), c->ToJson(0));
    }
    AssetBundleConfig empty;
    empty.ABList.emplace();
    auto again = AssetBundleConfig::FromNrbf(empty.ToNrbf().value());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->ToJson(0), R"({"type":"AssetBundleConfig","ABList":[]})");
}

TEST(AssetBundleConfig, ReadsTheXmlForm) {
    auto c = AssetBundleConfig::FromXml(ReadText("config.xml"));
    ASSERT_TRUE(c.ok()) << c.status().message();
    // What the .NET XML serializer itself reads from the file.
    EXPECT_EQ(c->ToJson(0), ExpectedJson("config.xml.json"));

    auto xml = c->ToXml();
    ASSERT_TRUE(xml.ok());
    auto again = AssetBundleConfig::FromXml(xml.value());
    ASSERT_TRUE(again.ok()) << again.status().message();
    EXPECT_EQ(again->ToJson(0), c->ToJson(0));
}

TEST(AssetBundleConfig, XmlCannotHoldANulCharacter) {
    // Written as C strings the text would end at the NUL; the form is refused instead.
    const std::string nul("a\0b", 3);
    struct Case {
        const char* name;
        ABBase entry;
    } cases[] = {
        {"Path", {nul, 0, "ab", "asset", std::nullopt}},
        {"AssetName", {"p", 0, "ab", nul, std::nullopt}},
        {"ABDependce",
         {"p", 0, "ab", "asset", std::vector<std::optional<std::string>>{"common", nul}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssetBundleConfig config;
        config.ABList = std::vector<std::optional<ABBase>>{c.entry};
        auto xml = config.ToXml();
        ASSERT_FALSE(xml.ok());
        EXPECT_NE(xml.status().message().find(std::string(c.name) + " holds a NUL character"),
                  std::string::npos)
            << xml.status().message();
    }
}

TEST(AssetBundleConfig, RefusesMalformedXml) {
    struct Case {
        const char* xml;
        const char* error;
    } cases[] = {
        {"<AssetBundleConfig><ABList Crc=\"x1\"/></AssetBundleConfig>", "attribute Crc of <ABList>"},
        {"<AssetBundleConfig><ABList Crc=\"-1\"/></AssetBundleConfig>", "unsigned"},
        {"<AssetBundleConfig><ABList Crc=\"4294967296\"/></AssetBundleConfig>", "unsigned"},
        {"<BuffData/>", "root element is <BuffData>"},
        {"<AssetBundleConfig><ABList>", "XML: "},
        {"", "XML: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        auto r = AssetBundleConfig::FromXml(c.xml);
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.status().message().find(c.error), std::string::npos) << r.status().message();
    }
    auto spaced = AssetBundleConfig::FromXml("<AssetBundleConfig><ABList Crc=\" +12 \"/></AssetBundleConfig>");
    ASSERT_TRUE(spaced.ok()) << spaced.status().message();
    EXPECT_EQ((*spaced->ABList)[0]->Crc, 12u);
}

// The config fixture's graph with one change, written back as a stream.
std::vector<uint8_t> Edited(void (*edit)(nrbf::Graph&)) {
    nrbf::Graph g = nrbf::Read(ReadBytes("config.bin")).value();
    edit(g);
    return nrbf::Write(g).value();
}

nrbf::Object& ObjectOfClass(nrbf::Graph& g, std::string_view prefix) {
    for (auto& o : g.objects) {
        if (o.kind == nrbf::ObjectKind::Class && g.ClassOf(o).name.rfind(prefix, 0) == 0) return o;
    }
    throw std::runtime_error("no such object");
}

TEST(AssetBundleConfig, ReadsListsGivenALargeCapacity) {
    // As new List<T>(capacity) leaves them: the spare slots are one run of nulls in the stream.
    nrbf::Graph g = nrbf::Read(ReadBytes("config_plain.bin")).value();
    int grown = 0;
    for (auto& o : g.objects) {
        if (o.kind != nrbf::ObjectKind::Array || o.values.empty()) continue;
        int32_t capacity = o.element.binaryType == nrbf::BinaryType::String ? 50000 : 100000;
        o.lengths = {capacity};
        o.values.resize(static_cast<size_t>(capacity));
        ++grown;
    }
    ASSERT_GE(grown, 2);
    std::vector<uint8_t> bytes = nrbf::Write(g).value();
    ASSERT_LT(bytes.size(), 4096u);
    auto c = AssetBundleConfig::FromNrbf(bytes);
    ASSERT_TRUE(c.ok()) << c.status().message();
    EXPECT_EQ(c->ToJson(0), ExpectedJson("config_plain.json"));
}

TEST(AssetBundleConfig, RefusesStreamsOfAnotherLayout) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    std::vector<Case> cases;
    cases.push_back({"a buff table", ReadBytes("buff.bin"), "expected class AssetBundleConfig, found BuffData"});
    std::vector<uint8_t> truncated = ReadBytes("config.bin");
    truncated.resize(100);
    cases.push_back({"damaged stream", truncated, "NRBF: string length 17 at offset 91 exceeds"});
    cases.push_back({"size above capacity", Edited([](nrbf::Graph& g) {
                         ObjectOfClass(g, "System.Collections.Generic.List`1[[ABBase").values[1] = nrbf::Value::Int32(17);
                     }),
                     "outside its capacity 16"});
    cases.push_back({"negative size", Edited([](nrbf::Graph& g) {
                         ObjectOfClass(g, "System.Collections.Generic.List`1[[ABBase").values[1] = nrbf::Value::Int32(-1);
                     }),
                     "outside its capacity"});
    cases.push_back({"signed key", Edited([](nrbf::Graph& g) {
                         auto& c = g.classes[static_cast<size_t>(ObjectOfClass(g, "ABBase").classIndex)];
                         c.members[1].type.primitive = nrbf::PrimitiveType::Int32;
                         for (auto& o : g.objects) {
                             if (o.classIndex == ObjectOfClass(g, "ABBase").classIndex) o.values[1].primitive = nrbf::PrimitiveType::Int32;
                         }
                     }),
                     "ABBase.Crc: expected UInt32"});
    cases.push_back({"missing member", Edited([](nrbf::Graph& g) {
                         auto& c = g.classes[static_cast<size_t>(ObjectOfClass(g, "ABBase").classIndex)];
                         c.members[3].name = "<Other>k__BackingField";
                     }),
                     "no member <AssetName>k__BackingField"});
    cases.push_back({"string where a list belongs", Edited([](nrbf::Graph& g) {
                         nrbf::Object& root = ObjectOfClass(g, "AssetBundleConfig");
                         root.values[0] = ObjectOfClass(g, "ABBase").values[0];
                     }),
                     "expected an object, found a string"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = AssetBundleConfig::FromNrbf(c.bytes);
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.status().message().find(c.error), std::string::npos) << r.status().message();
    }
}

TEST(AssetBundleConfig, RefusesAnEntryNamingAMissingObject) {
    // The list's first entry is a reference to object 5; pointed at an id no object has, it is
    // refused where the decoder follows it.
    std::vector<uint8_t> bytes = ReadBytes("config.bin");
    const std::vector<uint8_t> first{9, 5, 0, 0, 0};
    auto at = std::search(bytes.begin(), bytes.end(), first.begin(), first.end());
    ASSERT_NE(at, bytes.end());
    at[1] = 0x77;
    at[2] = 0x77;
    auto r = AssetBundleConfig::FromNrbf(bytes);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.status().message().find("AssetBundleConfig.ABList: missing object 30583"), std::string::npos)
        << r.status().message();
}

TEST(AssetBundleConfig, DamagedCopiesOfARealStreamAreRefusedOrDecoded) {
    formats::testing::ExpectDamagedCopiesRefusedOrDecoded<AssetBundleConfig>(ReadBytes("config.bin"));
}

TEST(AssetBundleConfig, RefusesStreamsThatExpandSharedObjectsBeyondTheirSize) {
    // 20,000 list entries all naming one entry whose 20,000 dependencies all name one long
    // string: a small stream that would expand into gigabytes of copies.
    nrbf::GraphBuilder b("Resource, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    const nrbf::TypeInfo STRING{nrbf::BinaryType::String, nrbf::PrimitiveType::None, "", 0};
    int32_t cls = b.UserClass("ABBase", {{"<Path>k__BackingField", STRING},
                                         {"<Crc>k__BackingField", {nrbf::BinaryType::Primitive, nrbf::PrimitiveType::UInt32, "", 0}},
                                         {"<ABName>k__BackingField", STRING},
                                         {"<AssetName>k__BackingField", STRING},
                                         {"<ABDependce>k__BackingField", nrbf::GraphBuilder::StringListType()}});
    std::vector<std::optional<std::string>> deps(20000, std::string(1000, 'x'));
    nrbf::Value entry = b.NewObject(cls, {nrbf::Value::Null(), nrbf::Value::UInt32(0), nrbf::Value::Null(), nrbf::Value::Null(),
                                          b.StringList(deps)});
    nrbf::Value list = b.ClassList("ABBase", std::vector<nrbf::Value>(20000, entry));
    int32_t root = b.UserClass("AssetBundleConfig", {{"<ABList>k__BackingField", b.ListType("ABBase")}});
    auto bytes = nrbf::Write(b.Finish(b.NewObject(root, {list})));
    ASSERT_TRUE(bytes.ok());
    ASSERT_LT(bytes.value().size(), 400000u);
    auto r = AssetBundleConfig::FromNrbf(bytes.value());
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.status().message().find("expand beyond"), std::string::npos) << r.status().message();
}

}  // namespace
}  // namespace keel::shell
