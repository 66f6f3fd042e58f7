// ConfigerManager and BinarySerializeOpt: tables decoded once from real bundle text assets, the
// failure paths, and the XML and binary file forms.
#include "shell/resource/configer_manager.h"

#include <gtest/gtest.h>

#include "tests/shell/resource/resource_fixture.h"

namespace {

using keel::engine::AssetBundleWriter;
using keel::engine::AssetKind;
using keel::shell::BinarySerializeOpt;
using keel::shell::BuffBase;
using keel::shell::BuffData;
using keel::shell::BuffEnum;
using keel::shell::CFG;
using keel::shell::ConfigerManager;

const std::string DAMAGED = "Assets/GameData/Data/Binary/Damaged.bytes";
const std::string BUFF_XML = "Assets/GameData/Data/Xml/BuffData.xml";

BuffBase Row(int id, std::string name) {
    BuffBase b;
    b.Id = id;
    b.Name = std::move(name);
    b.OutLook = "look";
    b.Time = 1.5f;
    b.BuffType = BuffEnum::Bingdong;
    b.AllString = std::vector<std::optional<std::string>>{"one", "two"};
    b.AllBuffList.emplace();
    return b;
}

BuffData Table() {
    BuffData t;
    t.AllBuffList = std::vector<std::optional<BuffBase>>{Row(1, "fire"), Row(2, "ice")};
    t.MonsterBuffList = std::vector<std::optional<BuffBase>>{Row(7, "monster only")};
    return t;
}

class ConfigerManagerTest : public keel::testing::ResourceTest {
protected:
    ConfigerManagerTest() {
        ConfigerManager::DestroyInstance();
        const BuffData table = Table();
        auto bytes = table.ToNrbf();
        AssetBundleWriter w;
        w.Add(CFG::TABLE_BUFF, AssetKind::Text, std::string(bytes->begin(), bytes->end()));
        w.Add(DAMAGED, AssetKind::Text, std::string(bytes->begin(), bytes->begin() + 40));
        w.Add(BUFF_XML, AssetKind::Text, table.ToXml().value());
        WriteDataBundle("data", w);
        Configure({{CFG::TABLE_BUFF, "data"}, {DAMAGED, "data"}, {BUFF_XML, "data"}, {CFG::TABLE_MONSTER, "data"}});
    }
    ConfigerManager& cm() { return ConfigerManager::Instance(); }
};

TEST_F(ConfigerManagerTest, ATableIsDecodedOnceAndKept) {
    BuffData* first = cm().FindData<BuffData>(CFG::TABLE_BUFF);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(Cached(CFG::TABLE_BUFF)) << "the text asset is released once decoded";
    EXPECT_FALSE(BundleOpen("data"));
    ASSERT_NE(first->FinBuffById(2), nullptr);
    EXPECT_EQ(first->FinBuffById(2)->Name, "ice");
    EXPECT_EQ(first->FinBuffById(3), nullptr);
    EXPECT_EQ(first->FinBuffById(7), nullptr) << "monster buffs are not indexed";

    EXPECT_EQ(cm().FindData<BuffData>(CFG::TABLE_BUFF), first);
    EXPECT_FALSE(BundleOpen("data")) << "not decoded again";
    logs.clear();
    EXPECT_EQ(cm().LoadData<BuffData>(CFG::TABLE_BUFF), first);
    EXPECT_TRUE(Logged(std::string("重复加载相同配置文件") + CFG::TABLE_BUFF));

    ConfigerManager::DestroyInstance();
    EXPECT_NE(cm().FindData<BuffData>(CFG::TABLE_BUFF), nullptr) << "a new manager loads afresh";
}

TEST_F(ConfigerManagerTest, FailedTablesAreRememberedEmpty) {
    EXPECT_EQ(cm().FindData<BuffData>(CFG::TABLE_MONSTER), nullptr);
    EXPECT_TRUE(Logged(std::string("cant load TextAsset: ") + CFG::TABLE_MONSTER));
    logs.clear();
    EXPECT_EQ(cm().FindData<BuffData>(CFG::TABLE_MONSTER), nullptr);
    EXPECT_TRUE(logs.empty());

    EXPECT_EQ(cm().FindData<BuffData>(DAMAGED), nullptr);
    bool exception = false;
    for (const auto& l : logs) exception |= l.second.starts_with("load TextAsset exception: " + DAMAGED + ",");
    EXPECT_TRUE(exception);
    EXPECT_FALSE(Cached(DAMAGED)) << "a damaged table holds no asset";
    EXPECT_FALSE(BundleOpen("data"));
    EXPECT_EQ(cm().FindData<BuffData>(""), nullptr);
}

TEST_F(ConfigerManagerTest, XmlAndBinaryFiles) {
    const std::string xmlPath = DataPath("buff.xml");
    BuffData one;
    one.AllBuffList = std::vector<std::optional<BuffBase>>{Row(5, "five")};
    ASSERT_TRUE(BinarySerializeOpt::Xmlserialize(xmlPath, one));
    const std::string xml = keel::testing::ReadFile(xmlPath);
    EXPECT_NE(xml.find("<BuffData"), std::string::npos);
    EXPECT_NE(xml.find("<AllBuffList Id=\"5\" Name=\"five\" OutLook=\"look\" Time=\"1.5\" BuffType=\"Bingdong\""),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<AllString>one</AllString>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<AllString>two</AllString>"), std::string::npos) << xml;

    std::unique_ptr<BuffData> back = BinarySerializeOpt::XmlDeserialize<BuffData>(xmlPath);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->AllBuffList->at(0)->Name, "five");
    std::any untyped = BinarySerializeOpt::XmlDeserialize(xmlPath, "BuffData");
    ASSERT_TRUE(untyped.has_value());
    EXPECT_EQ(std::any_cast<std::shared_ptr<BuffData>>(untyped)->AllBuffList->size(), 1u);

    const std::string binPath = DataPath("buff.bytes");
    ASSERT_TRUE(BinarySerializeOpt::BinarySerilize(binPath, one));
    const std::string written = keel::testing::ReadFile(binPath);
    auto decoded = BuffData::FromNrbf(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(written.data()), written.size()));
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->AllBuffList->at(0)->Id, 5);

    std::unique_ptr<BuffData> fromAsset = BinarySerializeOpt::XmlDeserializeRun<BuffData>(BUFF_XML);
    ASSERT_NE(fromAsset, nullptr);
    EXPECT_EQ(fromAsset->AllBuffList->size(), 2u);
    EXPECT_FALSE(Cached(BUFF_XML));
}

TEST_F(ConfigerManagerTest, FileFailuresAreLogged) {
    const std::string nowhere = DataPath("no/such/folder/buff.xml");
    EXPECT_FALSE(BinarySerializeOpt::Xmlserialize(nowhere, Table()));
    EXPECT_FALSE(BinarySerializeOpt::BinarySerilize(nowhere, Table()));
    EXPECT_EQ(BinarySerializeOpt::XmlDeserialize<BuffData>(nowhere), nullptr);
    EXPECT_FALSE(BinarySerializeOpt::XmlDeserialize(nowhere, "Unknown").has_value());
    std::vector<std::string> prefixes = {"此类无法转换成xml BuffData,", "此类无法转换成二进制 BuffData,",
                                         "此xml无法转成二进制: " + nowhere + ","};
    for (const auto& prefix : prefixes) {
        bool found = false;
        for (const auto& l : logs) found |= l.second.starts_with(prefix);
        EXPECT_TRUE(found) << prefix;
    }
}

}  // namespace
