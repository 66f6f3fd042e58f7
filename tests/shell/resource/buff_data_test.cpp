// BuffData: the .NET binary and XML forms decoded exactly (floats, enum, dictionary), written
// back, the lookup Init builds, and refused when damaged.
#include "shell/resource/buff_data.h"

#include <cmath>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "platform/formats/nrbf.h"
#include "platform/formats/xml_form.h"
#include "tests/platform/formats/fixtures.h"

namespace keel::shell {
namespace {

using formats::testing::ExpectedJson;
using formats::testing::ReadBytes;
using formats::testing::ReadText;
namespace nrbf = formats::nrbf;

BuffBase Row(int32_t id, std::optional<std::string> name = std::nullopt, BuffEnum type = BuffEnum::None) {
    BuffBase b;
    b.Id = id;
    b.Name = std::move(name);
    b.BuffType = type;
    return b;
}

TEST(BuffData, DecodesDotNetStreamsExactly) {
    for (const char* name : {"buff", "buff_empty", "buff_null_dic", "buff_plain"}) {
        SCOPED_TRACE(name);
        auto t = BuffData::FromNrbf(ReadBytes(std::string(name) + ".bin"));
        ASSERT_TRUE(t.ok()) << t.status().message();
        EXPECT_EQ(t->ToJson(0), ExpectedJson(std::string(name) + ".json"));
    }
}

TEST(BuffData, KeepsTheExactFloatAndEnumValues) {
    auto t = BuffData::FromNrbf(ReadBytes("buff.bin"));
    ASSERT_TRUE(t.ok());
    const auto& rows = *t->AllBuffList;
    EXPECT_TRUE(std::signbit(rows[1]->Time) && rows[1]->Time == 0.0f);
    EXPECT_TRUE(std::isnan(rows[2]->Time));
    EXPECT_EQ(rows[3]->Time, INFINITY);
    EXPECT_EQ(rows[4]->BuffType, static_cast<BuffEnum>(7));
    EXPECT_EQ(rows[5]->Time, 0.1f);
    std::string json = t->ToJson(2);
    for (const char* text : {"\"Time\": -0,", "\"Time\": \"NaN\"", "\"Time\": \"-Infinity\"", "\"Time\": 0.100000001,",
                             "\"Time\": 1e+10,", "\"Time\": 9.99999975e-06,"}) {
        EXPECT_NE(json.find(text), std::string::npos) << text;
    }
}

TEST(BuffData, WritesTheBytesOfTheDotNetSerializer) {
    std::vector<uint8_t> bytes = ReadBytes("buff_plain.bin");
    auto t = BuffData::FromNrbf(bytes);
    ASSERT_TRUE(t.ok()) << t.status().message();
    auto written = t->ToNrbf();
    ASSERT_TRUE(written.ok()) << written.status().message();
    EXPECT_EQ(written.value(), bytes);
}

TEST(BuffData, RoundTripsThroughItsBinaryForm) {
    for (const char* name : {"buff", "buff_empty", "buff_null_dic"}) {
        SCOPED_TRACE(name);
        auto t = BuffData::FromNrbf(ReadBytes(std::string(name) + ".bin"));
        ASSERT_TRUE(t.ok());
        auto bytes = t->ToNrbf();
        ASSERT_TRUE(bytes.ok()) << bytes.status().message();
        auto again = BuffData::FromNrbf(bytes.value());
        ASSERT_TRUE(again.ok()) << again.status().message();
        EXPECT_EQ(again->ToJson(0), t->ToJson(0));
    }
}

TEST(BuffData, InitIndexesAllBuffListOnly) {
    auto t = BuffData::FromXml(ReadText("buff.xml"));
    ASSERT_TRUE(t.ok()) << t.status().message();
    EXPECT_EQ(t->FinBuffById(1), nullptr);  // nothing indexed before Init
    t->AllBuffList->push_back(Row(1, "second row with id 1"));
    t->AllBuffList->push_back(std::nullopt);
    t->Init();
    ASSERT_NE(t->FinBuffById(1), nullptr);
    EXPECT_EQ(t->FinBuffById(1)->Name, "燃烧");  // the first row of an id wins
    ASSERT_NE(t->FinBuffById(-2147483648), nullptr);
    EXPECT_EQ(t->FinBuffById(9), nullptr);  // only in MonsterBuffList
    EXPECT_EQ(t->FinBuffById(1234), nullptr);
    EXPECT_EQ(t->AllBuffDic->size(), 7u);
}

TEST(BuffData, StoredDictionaryIsUsableForLookup) {
    auto t = BuffData::FromNrbf(ReadBytes("buff.bin"));
    ASSERT_TRUE(t.ok());
    ASSERT_NE(t->FinBuffById(-3), nullptr);
    EXPECT_EQ(t->FinBuffById(-3)->BuffType, BuffEnum::Du);
}

TEST(BuffData, ReadsTheXmlForm) {
    auto t = BuffData::FromXml(ReadText("buff.xml"));
    ASSERT_TRUE(t.ok()) << t.status().message();
    // What the .NET XML serializer itself reads from the file (INF, -INF, NaN, -0, 1E-05).
    EXPECT_EQ(t->ToJson(0), ExpectedJson("buff.xml.json"));
    auto xml = t->ToXml();
    ASSERT_TRUE(xml.ok());
    auto again = BuffData::FromXml(xml.value());
    ASSERT_TRUE(again.ok()) << again.status().message();
    EXPECT_EQ(again->ToJson(0), t->ToJson(0));
}

TEST(BuffData, XmlFormOfARowWithTwoStrings) {
    BuffData t;
    t.AllBuffList.emplace();
    BuffBase b = Row(5, "n", BuffEnum::Bingdong);
    b.OutLook = "";
    b.Time = 2.5f;
    b.AllString = std::vector<std::optional<std::string>>{"a", "b"};
    t.AllBuffList->push_back(b);
    auto xml = t.ToXml();
    ASSERT_TRUE(xml.ok());
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml->c_str()));
    pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "BuffData");
    ASSERT_EQ(std::distance(root.children().begin(), root.children().end()), 1);
    pugi::xml_node row = root.child("AllBuffList");
    std::vector<std::string> attrs;
    for (pugi::xml_attribute a : row.attributes()) attrs.push_back(std::string(a.name()) + "=" + a.value());
    EXPECT_EQ(attrs, (std::vector<std::string>{"Id=5", "Name=n", "OutLook=", "Time=2.5", "BuffType=Bingdong"}));
    std::vector<std::string> strings;
    for (pugi::xml_node s : row.children("AllString")) strings.push_back(s.text().get());
    EXPECT_EQ(strings, (std::vector<std::string>{"a", "b"}));
}

TEST(BuffData, XmlCannotHoldAnUnnamedBuffType) {
    BuffData t;
    t.AllBuffList.emplace();
    t.AllBuffList->push_back(Row(5, std::nullopt, static_cast<BuffEnum>(7)));
    auto xml = t.ToXml();
    ASSERT_FALSE(xml.ok());
    EXPECT_NE(xml.status().message().find("BuffType 7"), std::string::npos);
}

TEST(BuffData, XmlCannotHoldANulCharacter) {
    const std::string nul("x\0y", 3);
    BuffBase name = Row(1, nul);
    BuffBase outLook = Row(2);
    outLook.OutLook = nul;
    BuffBase strings = Row(3);
    strings.AllString = std::vector<std::optional<std::string>>{"a", nul};
    BuffBase test = Row(4);
    test.AllBuffList = std::vector<std::optional<BuffTest>>{BuffTest{7, nul}};
    for (const auto& [field, row] :
         {std::pair{"Name", name}, {"OutLook", outLook}, {"AllString", strings}, {"Name", test}}) {
        SCOPED_TRACE(row.Id);
        BuffData t;
        t.MonsterBuffList = std::vector<std::optional<BuffBase>>{row};
        auto xml = t.ToXml();
        ASSERT_FALSE(xml.ok());
        EXPECT_NE(xml.status().message().find(std::string(field) + " holds a NUL character"),
                  std::string::npos)
            << xml.status().message();
    }
}

TEST(BuffData, RefusesMalformedXml) {
    struct Case {
        const char* xml;
        const char* error;
    } cases[] = {
        {R"(<BuffData><AllBuffList Id="1.5"/></BuffData>)", "attribute Id of <AllBuffList>"},
        {R"(<BuffData><AllBuffList Id="2147483648"/></BuffData>)", "attribute Id"},
        {R"(<BuffData><AllBuffList Time="fast"/></BuffData>)", "attribute Time"},
        {R"(<BuffData><AllBuffList Time="inf"/></BuffData>)", "attribute Time"},
        {R"(<BuffData><AllBuffList BuffType="Fire"/></BuffData>)", "attribute BuffType"},
        {R"(<BuffData><MonsterBuffList><AllBuffList Id="x"/></MonsterBuffList></BuffData>)", "attribute Id"},
        {R"(<AssetBundleConfig/>)", "root element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        auto r = BuffData::FromXml(c.xml);
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.status().message().find(c.error), std::string::npos) << r.status().message();
    }
}

TEST(BuffData, RefusesADictionaryWithARepeatedKey) {
    nrbf::Graph g = nrbf::Read(ReadBytes("buff.bin")).value();
    for (auto& o : g.objects) {
        if (o.kind == nrbf::ObjectKind::Class && g.ClassOf(o).name.rfind("System.Collections.Generic.KeyValuePair", 0) == 0) {
            o.values[0] = nrbf::Value::Int32(1);
        }
    }
    auto r = BuffData::FromNrbf(nrbf::Write(g).value());
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.status().message().find("key 1 stored twice"), std::string::npos) << r.status().message();
}

TEST(BuffData, DamagedCopiesOfARealStreamAreRefusedOrDecoded) {
    formats::testing::ExpectDamagedCopiesRefusedOrDecoded<BuffData>(ReadBytes("buff.bin"));
}

TEST(BuffData, RefusesAConfigurationStream) {
    auto r = BuffData::FromNrbf(ReadBytes("config.bin"));
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.status().message().find("expected class BuffData"), std::string::npos);
}

}  // namespace
}  // namespace keel::shell

namespace keel::shell {
namespace {

TEST(BuffData, XmlNestedDeeperThanTheLimitIsRefused) {
    auto nested = [](size_t levels) {  // the root element and levels - 1 below it
        std::string text = "<BuffData>";
        for (size_t i = 1; i < levels; ++i) text += "<x>";
        for (size_t i = 1; i < levels; ++i) text += "</x>";
        return text + "</BuffData>";
    };
    EXPECT_TRUE(BuffData::FromXml(nested(formats::xml::MAX_DEPTH)).ok());
    for (size_t levels : {formats::xml::MAX_DEPTH + 1, size_t{300000}}) {
        auto table = BuffData::FromXml(nested(levels));
        ASSERT_FALSE(table.ok());
        EXPECT_EQ(table.status().message(), "XML: elements nested deeper than 256 levels");
    }
}

}  // namespace
}  // namespace keel::shell
