// Asset checks: kinds by extension, byte checks per kind, references between assets.
#include "app/pack/asset_checks.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "app/pack/pack_error.h"
#include "app/pack/pack_files.h"
#include "app/pack/pack_layout.h"
#include "platform/engine/json_reader.h"
#include "platform/engine/png_image.h"
#include "platform/engine/scene_layout.h"

namespace keel::app::pack {

using engine::AssetKind;
using nlohmann::json;

namespace {

bool IsReference(const json& v) {
    return v.is_string() &&
           v.get_ref<const std::string&>().starts_with(std::string(ASSETS_DIR) + "/");
}

void CollectReferences(const json& v, std::vector<std::string>& out) {
    if (IsReference(v)) out.push_back(v.get<std::string>());
    if (v.is_array() || v.is_object())
        for (const json& item : v) CollectReferences(item, out);
}

// A layout node's component field values, then its children's (the layout is checked already).
void CollectLayoutReferences(const json& node, std::vector<std::string>& out) {
    if (auto c = node.find("components"); c != node.end())
        for (const json& component : *c)
            if (auto f = component.find("fields"); f != component.end()) CollectReferences(*f, out);
    if (auto c = node.find("children"); c != node.end())
        for (const json& child : *c) CollectLayoutReferences(child, out);
}

json ParseJson(const std::string& file, const std::string& bytes) {
    std::string error;
    std::optional<json> j = engine::ReadJson(bytes, &error);
    if (!j) throw PackError(file, "not valid JSON: " + error);
    return std::move(*j);
}

json ParseObject(const std::string& file, const std::string& bytes, const char* what) {
    json j = ParseJson(file, bytes);
    if (!j.is_object()) throw PackError(file, std::string(what) + " must be a JSON object");
    return j;
}

void CheckPng(const std::string& file, const std::string& bytes) {
    std::string error;
    if (!engine::ReadPngImage(bytes, &error)) throw PackError(file, error);
}

void CheckAudio(const std::string& file, const std::string& bytes) {
    bool wav =
        bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WAVE") == 0;
    bool ogg = bytes.size() >= 4 && bytes.compare(0, 4, "OggS") == 0;
    if (!wav && !ogg) throw PackError(file, "audio must be a WAV or Ogg Vorbis file");
}

}  // namespace

AssetKind KindFromName(std::string_view path) {
    struct Suffix {
        const char* suffix;
        AssetKind kind;
    };
    static constexpr Suffix SUFFIXES[] = {
        {".prefab", AssetKind::Template},         {".png", AssetKind::Sprite},
        {".spriteatlas", AssetKind::SpriteAtlas}, {".mat", AssetKind::Material},
        {".wav", AssetKind::AudioClip},           {".ogg", AssetKind::AudioClip},
        {".skel.json", AssetKind::SkeletonData},
    };
    for (const Suffix& s : SUFFIXES)
        if (EndsWithNoCase(path, s.suffix)) return s.kind;
    return AssetKind::Text;
}

AssetReferences CheckAsset(const std::string& file, AssetKind kind, const std::string& bytes) {
    AssetReferences refs;
    switch (kind) {
        case AssetKind::Template: {
            json layout = ParseJson(file, bytes);
            std::string error;
            if (!engine::SceneLayout::FromJson(layout, &error)) throw PackError(file, error);
            CollectLayoutReferences(layout, refs.paths);
            break;
        }
        case AssetKind::Sprite:
        case AssetKind::Texture2D:
            CheckPng(file, bytes);
            break;
        case AssetKind::SpriteAtlas: {
            json j = ParseObject(file, bytes, "an atlas");
            if (!j.contains("sprites") || !j["sprites"].is_array())
                throw PackError(file, "an atlas needs a 'sprites' array");
            for (const json& s : j["sprites"]) {
                if (!s.is_object() || !s.contains("texture") || !s["texture"].is_string())
                    throw PackError(file, "an atlas sprite needs a text 'texture'");
                refs.sameBundle.push_back(s["texture"].get<std::string>());
            }
            break;
        }
        case AssetKind::Material: {
            json j = ParseObject(file, bytes, "a material");
            if (!j.contains("shader") || !j["shader"].is_string())
                throw PackError(file, "a material needs a text 'shader'");
            if (auto p = j.find("properties"); p != j.end()) CollectReferences(*p, refs.paths);
            break;
        }
        case AssetKind::AudioClip:
            CheckAudio(file, bytes);
            break;
        case AssetKind::SkeletonData:
            ParseJson(file, bytes);
            break;
        case AssetKind::Text:
        case AssetKind::Manifest:
        case AssetKind::Any:
            break;
    }
    return refs;
}

}  // namespace keel::app::pack
