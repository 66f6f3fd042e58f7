// AssetBundleConfig: mapping between the typed configuration and its NRBF, XML and JSON forms.
#include "shell/resource/asset_bundle_config.h"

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

// ABBase's members, looked up by name in the first entry and by position after.
struct EntryMembers {
    nrbf::MemberName path{"<Path>k__BackingField"};
    nrbf::MemberName crc{"<Crc>k__BackingField"};
    nrbf::MemberName abName{"<ABName>k__BackingField"};
    nrbf::MemberName assetName{"<AssetName>k__BackingField"};
    nrbf::MemberName abDependce{"<ABDependce>k__BackingField"};
};

// One list entry, null or an ABBase, returned as the one object built (no move of a finished
// ABBase into an optional).
std::optional<ABBase> ReadEntry(nrbf::ObjectReader& r, EntryMembers& m, const nrbf::Value& v) {
    std::optional<ABBase> e;
    const nrbf::FlatObject* o = r.ClassObject(v, "ABBase", "AssetBundleConfig.ABList");
    if (o == nullptr) return e;
    e.emplace();
    e->Path = r.String(r.Member(*o, m.path), "ABBase.Path");
    e->Crc = r.UInt32(r.Member(*o, m.crc), "ABBase.Crc");
    e->ABName = r.String(r.Member(*o, m.abName), "ABBase.ABName");
    e->AssetName = r.String(r.Member(*o, m.assetName), "ABBase.AssetName");
    e->ABDependce = r.List<std::optional<std::string>>(r.Member(*o, m.abDependce), "ABBase.ABDependce",
                                                       [&](const nrbf::Value& d) { return r.String(d, "ABBase.ABDependce"); });
    return e;
}

}  // namespace

Result<AssetBundleConfig> AssetBundleConfig::FromNrbf(std::span<const uint8_t> bytes) {
    Result<nrbf::FlatGraph> graph = nrbf::ReadFlat(bytes);
    if (!graph.ok()) return graph.status();
    try {
        nrbf::ObjectReader r(graph.value(), bytes.size());
        const nrbf::FlatObject& root = r.Root("AssetBundleConfig");
        AssetBundleConfig c;
        EntryMembers members;
        c.ABList = r.List<std::optional<ABBase>>(r.Member(root, "<ABList>k__BackingField"), "AssetBundleConfig.ABList",
                                                 [&](const nrbf::Value& v) { return ReadEntry(r, members, v); });
        return c;
    } catch (const FormatError& e) {
        return Status::Invalid(std::string("AssetBundleConfig: ") + e.what());
    }
}

Result<std::vector<uint8_t>> AssetBundleConfig::ToNrbf() const {
    nrbf::GraphBuilder b(RESOURCE_LIBRARY);
    const nrbf::TypeInfo STRING{nrbf::BinaryType::String, nrbf::PrimitiveType::None, "", 0};
    const nrbf::TypeInfo UINT32{nrbf::BinaryType::Primitive, nrbf::PrimitiveType::UInt32, "", 0};
    int32_t configClass = b.UserClass("AssetBundleConfig", {{"<ABList>k__BackingField", b.ListType("ABBase")}});
    int32_t entryClass = b.UserClass("ABBase", {{"<Path>k__BackingField", STRING},
                                                {"<Crc>k__BackingField", UINT32},
                                                {"<ABName>k__BackingField", STRING},
                                                {"<AssetName>k__BackingField", STRING},
                                                {"<ABDependce>k__BackingField", nrbf::GraphBuilder::StringListType()}});
    std::optional<std::vector<nrbf::Value>> entries;
    if (ABList) {
        entries.emplace();
        for (const auto& e : *ABList) {
            if (!e) {
                entries->push_back(nrbf::Value::Null());
                continue;
            }
            entries->push_back(b.NewObject(entryClass, {b.String(e->Path), nrbf::Value::UInt32(e->Crc), b.String(e->ABName),
                                                        b.String(e->AssetName), b.StringList(e->ABDependce)}));
        }
    }
    nrbf::Value list = b.ClassList("ABBase", entries);
    return nrbf::Write(b.Finish(b.NewObject(configClass, {list})));
}

Result<AssetBundleConfig> AssetBundleConfig::FromXml(std::string_view text) {
    auto doc = xml::Parse(text, "AssetBundleConfig");
    if (!doc.ok()) return doc.status();
    try {
        AssetBundleConfig c;
        c.ABList.emplace();
        for (pugi::xml_node n : doc.value()->document_element().children("ABList")) {
            ABBase e;
            e.Path = xml::StringAttr(n, "Path");
            e.Crc = xml::UInt32Attr(n, "Crc");
            e.ABName = xml::StringAttr(n, "ABName");
            e.AssetName = xml::StringAttr(n, "AssetName");
            e.ABDependce.emplace();
            for (pugi::xml_node d : n.children("ABDependce")) e.ABDependce->push_back(std::string(d.text().get()));
            c.ABList->push_back(std::move(e));
        }
        return c;
    } catch (const FormatError& e) {
        return Status::Invalid(std::string("AssetBundleConfig: ") + e.what());
    }
}

Result<std::string> AssetBundleConfig::ToXml() const {
    try {
        auto doc = xml::NewDocument("AssetBundleConfig");
        pugi::xml_node root = doc->document_element();
        for (const auto& e : ABList.value_or(std::vector<std::optional<ABBase>>{})) {
            if (!e) continue;
            pugi::xml_node n = root.append_child("ABList");
            xml::SetString(n, "Path", e->Path);
            xml::SetInt(n, "Crc", e->Crc);
            xml::SetString(n, "ABName", e->ABName);
            xml::SetString(n, "AssetName", e->AssetName);
            for (const auto& d :
                 e->ABDependce.value_or(std::vector<std::optional<std::string>>{})) {
                if (d) xml::AppendText(n, "ABDependce", *d);
            }
        }
        return xml::ToText(*doc);
    } catch (const FormatError& e) {
        return Status::Invalid(std::string("AssetBundleConfig: ") + e.what());
    }
}

std::string AssetBundleConfig::ToJson(int indent) const {
    formats::JsonWriter w(indent);
    w.BeginObject().Key("type").String("AssetBundleConfig").Key("ABList");
    if (!ABList) {
        w.Null();
    } else {
        w.BeginArray();
        for (const auto& e : *ABList) {
            if (!e) {
                w.Null();
                continue;
            }
            w.BeginObject();
            w.Key("Path").String(e->Path).Key("Crc").UInt(e->Crc).Key("ABName").String(e->ABName);
            w.Key("AssetName").String(e->AssetName).Key("ABDependce");
            if (!e->ABDependce) {
                w.Null();
            } else {
                w.BeginArray();
                for (const auto& d : *e->ABDependce) w.String(d);
                w.EndArray();
            }
            w.EndObject();
        }
        w.EndArray();
    }
    w.EndObject();
    return w.Take();
}

}  // namespace keel::shell
