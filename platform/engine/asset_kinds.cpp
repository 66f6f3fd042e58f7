// Asset kinds: each kind's content-build check and decoder, the table of kind records, and the
// decode of a bundle entry. Any thread: the factories decoders return make the engine objects
// later, on the main thread.
#include "platform/engine/asset_kinds.h"

#include <cctype>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "platform/engine/asset_bundle_internal.h"
#include "platform/engine/asset_bundle_manifest.h"
#include "platform/engine/audio_decode.h"
#include "platform/engine/assets.h"
#include "platform/engine/game_object_template.h"
#include "platform/engine/json_reader.h"
#include "platform/engine/png_image.h"

namespace keel::engine {
namespace {

using nlohmann::json;

struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The engine's own decode, limits included: what it would refuse, the build refuses too.
std::string CheckPng(const std::string& bytes, AssetLinks&) {
    std::string error;
    return ReadPngImage(bytes, &error) ? "" : error;
}

std::shared_ptr<const Image> DecodePng(const std::string& bytes) {
    std::string error;
    std::shared_ptr<const Image> image = ReadPngImage(bytes, &error);
    if (!image) throw DecodeError(error);
    return image;
}

// "" with *out, or what is wrong: a syntax error (line and column) or nesting too deep.
std::string ReadDocument(const std::string& bytes, json* out) {
    std::string error;
    std::optional<json> j = ReadJson(bytes, &error);
    if (!j) return "not valid JSON: " + error;
    *out = std::move(*j);
    return "";
}

json ParseJson(const std::string& bytes) {
    std::string error;
    std::optional<json> j = ReadJson(bytes, &error);
    if (!j) throw DecodeError("not valid JSON: " + error);
    return std::move(*j);
}

Rect ReadRect(const json& v, const Image& image, const std::string& sprite) {
    if (v.is_null())
        return {0, 0, static_cast<float>(image.width), static_cast<float>(image.height)};
    if (!v.is_array() || v.size() != 4)
        throw DecodeError("sprite '" + sprite + "': 'rect' must be [x, y, width, height]");
    for (const auto& n : v)
        if (!n.is_number())
            throw DecodeError("sprite '" + sprite + "': 'rect' must be [x, y, width, height]");
    Rect r{v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
    if (r.x < 0 || r.y < 0 || r.width <= 0 || r.height <= 0 || r.x + r.width > image.width ||
        r.y + r.height > image.height)
        throw DecodeError("sprite '" + sprite + "': rect outside its image");
    return r;
}

Vec2 ReadPivot(const json& v, const std::string& sprite) {
    if (v.is_null()) return {0.5f, 0.5f};
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        throw DecodeError("sprite '" + sprite + "': 'pivot' must be [x, y]");
    return {v[0].get<float>(), v[1].get<float>()};
}

// {"sprites": [{"name", "texture": texture or sprite asset of this bundle, "rect", "pivot"}]}
AssetFactory DecodeAtlas(const detail::BundleArchive& archive, std::string bytes) {
    json j = ParseJson(bytes);
    if (!j.is_object() || !j.contains("sprites") || !j["sprites"].is_array())
        throw DecodeError("an atlas needs a 'sprites' array");
    struct Item {
        std::string name;
        std::shared_ptr<const Image> image;
        Rect rect;
        Vec2 pivot;
    };
    std::vector<Item> items;
    std::map<std::string, std::shared_ptr<const Image>> images;
    std::set<std::string> names;
    for (const auto& s : j["sprites"]) {
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string() ||
            !s.contains("texture") || !s["texture"].is_string())
            throw DecodeError("an atlas sprite needs a text 'name' and 'texture'");
        Item item;
        item.name = s["name"].get<std::string>();
        if (!names.insert(item.name).second)
            throw DecodeError("sprite '" + item.name + "' is listed twice");
        std::string tex = s["texture"].get<std::string>();
        auto& image = images[tex];
        if (!image) {
            const detail::IndexEntry* e = archive.Find(tex);
            if (!e || (e->kind != AssetKind::Texture2D && e->kind != AssetKind::Sprite))
                throw DecodeError("sprite '" + item.name + "': no texture '" + tex +
                                  "' in the bundle");
            std::string error;
            std::optional<std::string> png = archive.Read(e->file, &error);
            if (!png) throw DecodeError(error);
            image = DecodePng(*png);
        }
        item.image = image;
        item.rect = ReadRect(s.value("rect", json()), *image, item.name);
        item.pivot = ReadPivot(s.value("pivot", json()), item.name);
        items.push_back(std::move(item));
    }
    auto shared = std::make_shared<std::vector<Item>>(std::move(items));
    return [shared](std::string name) -> std::unique_ptr<Asset> {
        std::vector<std::unique_ptr<Sprite>> sprites;
        for (const Item& i : *shared)
            sprites.push_back(std::make_unique<Sprite>(i.name, i.image, i.rect, i.pivot));
        return std::make_unique<SpriteAtlas>(std::move(name), std::move(sprites));
    };
}

// {"bundles": [{"name", "dependencies": [names]}]}
AssetFactory DecodeManifest(const detail::BundleArchive&, std::string bytes) {
    json j = ParseJson(bytes);
    if (!j.is_object() || !j.contains("bundles") || !j["bundles"].is_array())
        throw DecodeError("a manifest needs a 'bundles' array");
    std::vector<AssetBundleManifest::Entry> entries;
    std::set<std::string> names;
    for (const auto& b : j["bundles"]) {
        if (!b.is_object() || !b.contains("name") || !b["name"].is_string())
            throw DecodeError("a manifest bundle needs a text 'name'");
        AssetBundleManifest::Entry e;
        e.name = b["name"].get<std::string>();
        if (!names.insert(e.name).second)
            throw DecodeError("bundle '" + e.name + "' is listed twice");
        for (const auto& d : b.value("dependencies", json::array())) {
            if (!d.is_string())
                throw DecodeError("bundle '" + e.name + "': dependencies are names");
            e.dependencies.push_back(d.get<std::string>());
        }
        entries.push_back(std::move(e));
    }
    for (const auto& e : entries)
        for (const auto& d : e.dependencies)
            if (!names.count(d))
                throw DecodeError("bundle '" + e.name + "' depends on the unlisted '" + d + "'");
    auto shared = std::make_shared<std::vector<AssetBundleManifest::Entry>>(std::move(entries));
    return [shared](std::string name) -> std::unique_ptr<Asset> {
        return std::make_unique<AssetBundleManifest>(std::move(name), *shared);
    };
}

AssetFactory DecodeText(const detail::BundleArchive&, std::string bytes) {
    auto shared = std::make_shared<std::string>(std::move(bytes));
    return [shared](std::string name) -> std::unique_ptr<Asset> {
        return std::make_unique<TextAsset>(std::move(name), std::move(*shared));  // made once
    };
}

// A template is a scene layout; the content build follows the component field values, which
// may name assets.
void CollectFieldValues(const json& node, std::vector<json>& out) {
    if (auto c = node.find("components"); c != node.end())
        for (const json& component : *c)
            if (auto f = component.find("fields"); f != component.end()) out.push_back(*f);
    if (auto c = node.find("children"); c != node.end())
        for (const json& child : *c) CollectFieldValues(child, out);
}

std::string CheckTemplate(const std::string& bytes, AssetLinks& links) {
    json layout;
    std::string error = ReadDocument(bytes, &layout);
    if (!error.empty()) return error;
    if (!SceneLayout::FromJson(layout, &error)) return error;
    CollectFieldValues(layout, links.values);
    return "";
}

AssetFactory DecodeTemplate(const detail::BundleArchive&, std::string bytes) {
    std::string error;
    std::shared_ptr<const SceneLayout> layout = SceneLayout::Parse(bytes, &error);
    if (!layout) throw DecodeError(error);
    return [layout](std::string name) -> std::unique_ptr<Asset> {
        return std::make_unique<GameObjectTemplate>(std::move(name), layout);
    };
}

AssetFactory DecodeSprite(const detail::BundleArchive&, std::string bytes) {
    std::shared_ptr<const Image> image = DecodePng(bytes);
    return [image](std::string name) -> std::unique_ptr<Asset> {
        Rect full{0, 0, static_cast<float>(image->width), static_cast<float>(image->height)};
        return std::make_unique<Sprite>(std::move(name), image, full);
    };
}

AssetFactory DecodeTexture(const detail::BundleArchive&, std::string bytes) {
    std::shared_ptr<const Image> image = DecodePng(bytes);
    return [image](std::string name) -> std::unique_ptr<Asset> {
        return std::make_unique<Texture2D>(std::move(name), image);
    };
}

// The texture entries an atlas cuts its sprites from sit in its own bundle.
std::string CheckAtlas(const std::string& bytes, AssetLinks& links) {
    json j;
    if (std::string error = ReadDocument(bytes, &j); !error.empty()) return error;
    if (!j.is_object()) return "an atlas must be a JSON object";
    if (!j.contains("sprites") || !j["sprites"].is_array())
        return "an atlas needs a 'sprites' array";
    for (const json& s : j["sprites"]) {
        if (!s.is_object() || !s.contains("texture") || !s["texture"].is_string())
            return "an atlas sprite needs a text 'texture'";
        links.sameBundle.push_back(s["texture"].get<std::string>());
    }
    return "";
}

// {"shader": name, "properties": {...}}; property values may name assets.
std::string CheckMaterial(const std::string& bytes, AssetLinks& links) {
    json j;
    if (std::string error = ReadDocument(bytes, &j); !error.empty()) return error;
    if (!j.is_object()) return "a material must be a JSON object";
    if (!j.contains("shader") || !j["shader"].is_string())
        return "a material needs a text 'shader'";
    if (auto p = j.find("properties"); p != j.end()) links.values.push_back(std::move(*p));
    return "";
}

AssetFactory DecodeMaterial(const detail::BundleArchive&, std::string bytes) {
    json j = ParseJson(bytes);
    if (!j.is_object() || !j.contains("shader") || !j["shader"].is_string())
        throw DecodeError("a material needs a text 'shader'");
    json props = json::object();
    if (auto p = j.find("properties"); p != j.end()) props = std::move(*p);
    if (!props.is_object()) throw DecodeError("material 'properties' must be an object");
    auto shader = std::make_shared<std::string>(j["shader"].get<std::string>());
    auto shared = std::make_shared<json>(std::move(props));
    return [shader, shared](std::string name) -> std::unique_ptr<Asset> {
        return std::make_unique<Material>(std::move(name), *shader,
                                          std::move(*shared));  // made once
    };
}

std::string CheckAudio(const std::string& bytes, AssetLinks&) {
    return IsWavFile(bytes) || IsOggFile(bytes) ? "" : "audio must be a WAV or Ogg Vorbis file";
}

// The samples are decoded here, off the main thread, so that playing a clip decodes nothing.
AssetFactory DecodeAudio(const detail::BundleArchive&, std::string bytes) {
    auto decoded = std::make_shared<DecodedAudio>(DecodeAudioFile(bytes));
    auto shared = std::make_shared<std::string>(std::move(bytes));
    return [decoded, shared](std::string name) -> std::unique_ptr<Asset> {
        return std::make_unique<AudioClip>(std::move(name), decoded->info, std::move(*shared),
                                           std::move(decoded->pcm));  // made once
    };
}

std::string CheckSkeleton(const std::string& bytes, AssetLinks&) {
    json j;
    return ReadDocument(bytes, &j);
}

AssetFactory DecodeSkeleton(const detail::BundleArchive&, std::string bytes) {
    auto j = std::make_shared<json>(ParseJson(bytes));
    auto text = std::make_shared<std::string>(std::move(bytes));
    return [j, text](std::string name) -> std::unique_ptr<Asset> {
        return std::make_unique<SkeletonDataAsset>(std::move(name), std::move(*text),
                                                   std::move(*j));  // made once
    };
}

}  // namespace

std::span<const AssetKindInfo> AssetKinds() {
    // One record per kind. PNG and audio files are compressed already: bundles store them as they
    // are.
    static const AssetKindInfo KINDS[] = {
        {.kind = AssetKind::Text,
         .name = "text",
         .scriptName = "Text",
         .suffixes = {},
         .deflate = true,
         .sourceAsset = true,
         .check = nullptr,
         .decode = DecodeText},
        {.kind = AssetKind::Template,
         .name = "template",
         .scriptName = "Template",
         .suffixes = {".prefab"},
         .deflate = true,
         .sourceAsset = true,
         .check = CheckTemplate,
         .decode = DecodeTemplate},
        {.kind = AssetKind::Sprite,
         .name = "sprite",
         .scriptName = "Sprite",
         .suffixes = {".png"},
         .deflate = false,
         .sourceAsset = true,
         .check = CheckPng,
         .decode = DecodeSprite},
        {.kind = AssetKind::SpriteAtlas,
         .name = "atlas",
         .scriptName = "SpriteAtlas",
         .suffixes = {".spriteatlas"},
         .deflate = true,
         .sourceAsset = true,
         .check = CheckAtlas,
         .decode = DecodeAtlas},
        {.kind = AssetKind::Texture2D,
         .name = "texture",
         .scriptName = "Texture2D",
         .suffixes = {},
         .deflate = false,
         .sourceAsset = true,
         .check = CheckPng,
         .decode = DecodeTexture},
        {.kind = AssetKind::Material,
         .name = "material",
         .scriptName = "Material",
         .suffixes = {".mat"},
         .deflate = true,
         .sourceAsset = true,
         .check = CheckMaterial,
         .decode = DecodeMaterial},
        {.kind = AssetKind::AudioClip,
         .name = "audio",
         .scriptName = "AudioClip",
         .suffixes = {".wav", ".ogg"},
         .deflate = false,
         .sourceAsset = true,
         .check = CheckAudio,
         .decode = DecodeAudio},
        {.kind = AssetKind::SkeletonData,
         .name = "skeleton",
         .scriptName = "SkeletonData",
         .suffixes = {".skel.json"},
         .deflate = true,
         .sourceAsset = true,
         .check = CheckSkeleton,
         .decode = DecodeSkeleton},
        {.kind = AssetKind::Manifest,
         .name = "manifest",
         .scriptName = "Manifest",
         .suffixes = {},
         .deflate = true,
         .sourceAsset = false,
         .check = nullptr,
         .decode = DecodeManifest},
    };
    return KINDS;
}

const AssetKindInfo* FindAssetKind(AssetKind kind) {
    for (const AssetKindInfo& k : AssetKinds())
        if (k.kind == kind) return &k;
    return nullptr;
}

const AssetKindInfo* FindAssetKind(std::string_view name) {
    for (const AssetKindInfo& k : AssetKinds())
        if (name == k.name) return &k;
    return nullptr;
}

bool HasSuffix(std::string_view path, std::string_view suffix) {
    if (path.size() < suffix.size()) return false;
    path.remove_prefix(path.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(path[i])) !=
            std::tolower(static_cast<unsigned char>(suffix[i])))
            return false;
    return true;
}

const AssetKindInfo& AssetKindOfFile(std::string_view path) {
    for (const AssetKindInfo& k : AssetKinds())
        for (std::string_view suffix : k.suffixes)
            if (HasSuffix(path, suffix)) return k;
    return *FindAssetKind(AssetKind::Text);
}

const char* AssetKindName(AssetKind kind) {
    if (kind == AssetKind::Any) return "any";
    const AssetKindInfo* k = FindAssetKind(kind);
    return k ? k->name : "?";
}

std::optional<AssetKind> ParseAssetKind(std::string_view name) {
    const AssetKindInfo* k = FindAssetKind(name);
    return k ? std::optional<AssetKind>(k->kind) : std::nullopt;
}

namespace detail {

Decoded DecodeAsset(const BundleArchive& archive, const IndexEntry& entry) {
    Decoded d;
    std::string error;
    std::optional<std::string> bytes = archive.Read(entry.file, &error);
    try {
        if (!bytes) throw DecodeError(error);
        const AssetKindInfo* kind = FindAssetKind(entry.kind);
        if (!kind) throw DecodeError("no decoder for this kind");
        d.create = kind->decode(archive, std::move(*bytes));
    } catch (const std::exception& e) {
        d.error = "The asset '" + entry.name + "' (" + AssetKindName(entry.kind) +
                  ") of the AssetBundle '" + archive.path() + "' can't be loaded: " + e.what();
    }
    return d;
}

}  // namespace detail
}  // namespace keel::engine
