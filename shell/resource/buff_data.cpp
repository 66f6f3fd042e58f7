// BuffData: the buff table's lookup and its mapping to the NRBF, XML and JSON forms.
#include "shell/resource/buff_data.h"

#include <array>
#include <unordered_set>

#include "platform/formats/json_text.h"
#include "platform/formats/nrbf.h"
#include "platform/formats/nrbf_objects.h"
#include "platform/formats/xml_form.h"
#include "shell/resource/resource_library.h"

namespace keel::shell {

using formats::FormatError;
using formats::Result;
using formats::Status;
namespace nrbf = formats::nrbf;
namespace xml = formats::xml;

namespace {

constexpr std::array<const char*, 4> BUFF_ENUM_NAMES = {"None", "Ranshao", "Bingdong", "Du"};

using Rows = std::vector<std::optional<BuffBase>>;

// ---- NRBF -------------------------------------------------------------------------------------

std::optional<BuffBase> ReadRow(nrbf::ObjectReader& r, const nrbf::Value& v, std::string_view what) {
    const nrbf::FlatObject* o = r.ClassObject(v, "BuffBase", what);
    if (o == nullptr) return std::nullopt;
    BuffBase b;
    b.Id = r.Int32(r.Member(*o, "<Id>k__BackingField"), "BuffBase.Id");
    b.Name = r.String(r.Member(*o, "<Name>k__BackingField"), "BuffBase.Name");
    b.OutLook = r.String(r.Member(*o, "<OutLook>k__BackingField"), "BuffBase.OutLook");
    b.Time = r.Single(r.Member(*o, "<Time>k__BackingField"), "BuffBase.Time");
    b.BuffType = static_cast<BuffEnum>(r.Enum32(r.Member(*o, "<BuffType>k__BackingField"), "BuffBase.BuffType"));
    b.AllString = r.List<std::optional<std::string>>(r.Member(*o, "<AllString>k__BackingField"), "BuffBase.AllString",
                                                     [&](const nrbf::Value& s) { return r.String(s, "BuffBase.AllString"); });
    b.AllBuffList = r.List<std::optional<BuffTest>>(
        r.Member(*o, "<AllBuffList>k__BackingField"), "BuffBase.AllBuffList", [&](const nrbf::Value& t) -> std::optional<BuffTest> {
            const nrbf::FlatObject* test = r.ClassObject(t, "BuffTest", "BuffBase.AllBuffList");
            if (test == nullptr) return std::nullopt;
            return BuffTest{r.Int32(r.Member(*test, "<Id>k__BackingField"), "BuffTest.Id"),
                            r.String(r.Member(*test, "<Name>k__BackingField"), "BuffTest.Name")};
        });
    return b;
}

std::optional<Rows> ReadRows(nrbf::ObjectReader& r, const nrbf::Value& v, std::string_view what) {
    return r.List<std::optional<BuffBase>>(v, what, [&](const nrbf::Value& row) { return ReadRow(r, row, what); });
}

class RowWriter {
public:
    explicit RowWriter(nrbf::GraphBuilder& b) : m_B(b) {
        const nrbf::TypeInfo STRING{nrbf::BinaryType::String, nrbf::PrimitiveType::None, "", 0};
        const nrbf::TypeInfo INT32{nrbf::BinaryType::Primitive, nrbf::PrimitiveType::Int32, "", 0};
        const nrbf::TypeInfo SINGLE{nrbf::BinaryType::Primitive, nrbf::PrimitiveType::Single, "", 0};
        m_Row = b.UserClass("BuffBase", {{"<Id>k__BackingField", INT32},
                                         {"<Name>k__BackingField", STRING},
                                         {"<OutLook>k__BackingField", STRING},
                                         {"<Time>k__BackingField", SINGLE},
                                         {"<BuffType>k__BackingField", b.ClassType("BuffEnum")},
                                         {"<AllString>k__BackingField", nrbf::GraphBuilder::StringListType()},
                                         {"<AllBuffList>k__BackingField", b.ListType("BuffTest")}});
        m_Test = b.UserClass("BuffTest", {{"<Id>k__BackingField", INT32}, {"<Name>k__BackingField", STRING}});
    }

    nrbf::Value Row(const std::optional<BuffBase>& row) {
        if (!row) return nrbf::Value::Null();
        std::optional<std::vector<nrbf::Value>> tests;
        if (row->AllBuffList) {
            tests.emplace();
            for (const auto& t : *row->AllBuffList) {
                tests->push_back(t ? m_B.NewObject(m_Test, {nrbf::Value::Int32(t->Id), m_B.String(t->Name)}) : nrbf::Value::Null());
            }
        }
        return m_B.NewObject(m_Row, {nrbf::Value::Int32(row->Id), m_B.String(row->Name), m_B.String(row->OutLook),
                                     nrbf::Value::Single(row->Time), m_B.Enum32("BuffEnum", static_cast<int32_t>(row->BuffType)),
                                     m_B.StringList(row->AllString), m_B.ClassList("BuffTest", tests)});
    }

    nrbf::Value Rows(const std::optional<keel::shell::Rows>& rows) {
        if (!rows) return nrbf::Value::Null();
        std::vector<nrbf::Value> values;
        values.reserve(rows->size());
        for (const auto& row : *rows) values.push_back(Row(row));
        return m_B.ClassList("BuffBase", values);
    }

private:
    nrbf::GraphBuilder& m_B;
    int32_t m_Row = 0;
    int32_t m_Test = 0;
};

// ---- XML --------------------------------------------------------------------------------------

BuffBase XmlRow(const pugi::xml_node& n) {
    BuffBase b;
    b.Id = xml::Int32Attr(n, "Id");
    b.Name = xml::StringAttr(n, "Name");
    b.OutLook = xml::StringAttr(n, "OutLook");
    b.Time = xml::SingleAttr(n, "Time");
    b.BuffType = static_cast<BuffEnum>(xml::EnumAttr(n, "BuffType", BUFF_ENUM_NAMES));
    b.AllString.emplace();
    for (pugi::xml_node s : n.children("AllString")) b.AllString->push_back(std::string(s.text().get()));
    b.AllBuffList.emplace();
    for (pugi::xml_node t : n.children("AllBuffList")) {
        b.AllBuffList->push_back(BuffTest{xml::Int32Attr(t, "Id"), xml::StringAttr(t, "Name")});
    }
    return b;
}

void XmlRows(pugi::xml_node& root, const char* name, const std::optional<Rows>& rows) {
    for (const auto& row : rows.value_or(Rows{})) {
        if (!row) continue;
        auto type = static_cast<size_t>(row->BuffType);
        if (type >= BUFF_ENUM_NAMES.size()) {
            throw FormatError("BuffType " + std::to_string(static_cast<int32_t>(row->BuffType)) + " of row " +
                              std::to_string(row->Id) + " has no name");
        }
        pugi::xml_node n = root.append_child(name);
        xml::SetInt(n, "Id", row->Id);
        xml::SetString(n, "Name", row->Name);
        xml::SetString(n, "OutLook", row->OutLook);
        xml::SetSingle(n, "Time", row->Time);
        n.append_attribute("BuffType").set_value(BUFF_ENUM_NAMES[type]);
        for (const auto& s : row->AllString.value_or(std::vector<std::optional<std::string>>{})) {
            if (s) xml::AppendText(n, "AllString", *s);
        }
        for (const auto& t : row->AllBuffList.value_or(std::vector<std::optional<BuffTest>>{})) {
            if (!t) continue;
            pugi::xml_node tn = n.append_child("AllBuffList");
            xml::SetInt(tn, "Id", t->Id);
            xml::SetString(tn, "Name", t->Name);
        }
    }
}

// ---- JSON -------------------------------------------------------------------------------------

void JsonRow(formats::JsonWriter& w, const std::optional<BuffBase>& row) {
    if (!row) {
        w.Null();
        return;
    }
    w.BeginObject();
    w.Key("Id").Int(row->Id).Key("Name").String(row->Name).Key("OutLook").String(row->OutLook);
    w.Key("Time").Float(row->Time).Key("BuffType").Int(static_cast<int32_t>(row->BuffType));
    w.Key("AllString");
    if (!row->AllString) {
        w.Null();
    } else {
        w.BeginArray();
        for (const auto& s : *row->AllString) w.String(s);
        w.EndArray();
    }
    w.Key("AllBuffList");
    if (!row->AllBuffList) {
        w.Null();
    } else {
        w.BeginArray();
        for (const auto& t : *row->AllBuffList) {
            if (t) {
                w.BeginObject().Key("Id").Int(t->Id).Key("Name").String(t->Name).EndObject();
            } else {
                w.Null();
            }
        }
        w.EndArray();
    }
    w.EndObject();
}

void JsonRows(formats::JsonWriter& w, const std::optional<Rows>& rows) {
    if (!rows) {
        w.Null();
        return;
    }
    w.BeginArray();
    for (const auto& row : *rows) JsonRow(w, row);
    w.EndArray();
}

}  // namespace

void BuffData::Init() {
    AllBuffDic.emplace();
    m_Index.clear();
    for (const auto& row : AllBuffList.value_or(Rows{})) {
        if (!row || m_Index.count(row->Id) != 0) continue;
        m_Index.emplace(row->Id, AllBuffDic->size());
        AllBuffDic->emplace_back(row->Id, row);
    }
}

void BuffData::Reindex() {
    m_Index.clear();
    if (!AllBuffDic) return;
    for (size_t i = 0; i < AllBuffDic->size(); ++i) m_Index.emplace((*AllBuffDic)[i].first, i);
}

const BuffBase* BuffData::FinBuffById(int32_t id) const {
    auto it = m_Index.find(id);
    if (it == m_Index.end()) return nullptr;
    const auto& row = (*AllBuffDic)[it->second].second;
    return row ? &*row : nullptr;
}

Result<BuffData> BuffData::FromNrbf(std::span<const uint8_t> bytes) {
    Result<nrbf::FlatGraph> graph = nrbf::ReadFlat(bytes);
    if (!graph.ok()) return graph.status();
    try {
        nrbf::ObjectReader r(graph.value(), bytes.size());
        const nrbf::FlatObject& root = r.Root("BuffData");
        BuffData d;
        d.AllBuffList = ReadRows(r, r.Member(root, "<AllBuffList>k__BackingField"), "BuffData.AllBuffList");
        d.MonsterBuffList = ReadRows(r, r.Member(root, "<MonsterBuffList>k__BackingField"), "BuffData.MonsterBuffList");
        BuffDic dic;
        std::unordered_set<int32_t> keys;
        bool present = r.Dictionary(r.Member(root, "AllBuffDic"), "BuffData.AllBuffDic", [&](const nrbf::Value& k, const nrbf::Value& v) {
            int32_t key = r.Int32(k, "BuffData.AllBuffDic key");
            if (!keys.insert(key).second) r.Fail("BuffData.AllBuffDic", "key " + std::to_string(key) + " stored twice");
            dic.emplace_back(key, ReadRow(r, v, "BuffData.AllBuffDic"));
        });
        d.AllBuffDic = present ? std::optional<BuffDic>(std::move(dic)) : std::nullopt;
        d.Reindex();
        return d;
    } catch (const FormatError& e) {
        return Status::Invalid(std::string("BuffData: ") + e.what());
    }
}

Result<std::vector<uint8_t>> BuffData::ToNrbf() const {
    nrbf::GraphBuilder b(RESOURCE_LIBRARY);
    int32_t tableClass = b.UserClass("BuffData", {{"AllBuffDic", b.IntDictionaryType("BuffBase")},
                                                  {"<AllBuffList>k__BackingField", b.ListType("BuffBase")},
                                                  {"<MonsterBuffList>k__BackingField", b.ListType("BuffBase")}});
    RowWriter rows(b);
    std::optional<std::vector<std::pair<int32_t, nrbf::Value>>> pairs;
    if (AllBuffDic) {
        pairs.emplace();
        for (const auto& [id, row] : *AllBuffDic) pairs->emplace_back(id, rows.Row(row));
    }
    nrbf::Value dic = b.IntDictionary("BuffBase", pairs);
    nrbf::Value all = rows.Rows(AllBuffList);
    nrbf::Value monster = rows.Rows(MonsterBuffList);
    return nrbf::Write(b.Finish(b.NewObject(tableClass, {dic, all, monster})));
}

Result<BuffData> BuffData::FromXml(std::string_view text) {
    auto doc = xml::Parse(text, "BuffData");
    if (!doc.ok()) return doc.status();
    try {
        BuffData d;
        pugi::xml_node root = doc.value()->document_element();
        d.AllBuffList.emplace();
        for (pugi::xml_node n : root.children("AllBuffList")) d.AllBuffList->push_back(XmlRow(n));
        d.MonsterBuffList.emplace();
        for (pugi::xml_node n : root.children("MonsterBuffList")) d.MonsterBuffList->push_back(XmlRow(n));
        return d;
    } catch (const FormatError& e) {
        return Status::Invalid(std::string("BuffData: ") + e.what());
    }
}

Result<std::string> BuffData::ToXml() const {
    try {
        auto doc = xml::NewDocument("BuffData");
        pugi::xml_node root = doc->document_element();
        XmlRows(root, "AllBuffList", AllBuffList);
        XmlRows(root, "MonsterBuffList", MonsterBuffList);
        return xml::ToText(*doc);
    } catch (const FormatError& e) {
        return Status::Invalid(std::string("BuffData: ") + e.what());
    }
}

std::string BuffData::ToJson(int indent) const {
    formats::JsonWriter w(indent);
    w.BeginObject().Key("type").String("BuffData");
    w.Key("AllBuffList");
    JsonRows(w, AllBuffList);
    w.Key("MonsterBuffList");
    JsonRows(w, MonsterBuffList);
    w.Key("AllBuffDic");
    if (!AllBuffDic) {
        w.Null();
    } else {
        w.BeginObject();
        for (const auto& [id, row] : *AllBuffDic) {
            w.Key(std::to_string(id));
            JsonRow(w, row);
        }
        w.EndObject();
    }
    w.EndObject();
    return w.Take();
}

}  // namespace keel::shell
