#pragma once
// Asset: the base of every engine object loaded from a resource bundle (text, template, sprite,
// atlas, texture, material, audio clip, skeleton data, bundle-set manifest), and the asset kinds.
//
//   Asset* a = bundle->LoadAsset("Assets/Res/ui/Login.prefab", AssetKind::Any);
//   if (a && a->kind() == AssetKind::Template) ...
//   Engine::DestroyImmediate(a);   // frees an asset its bundle or the orphan registry owns
//
// Ownership: an open bundle owns the assets loaded from it; a bundle unloaded without its assets
// hands them to the engine's registry of orphaned assets, which keeps them until they are
// destroyed or the engine shuts down. Everyone else holds a Handle<T>. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/object.h"

namespace keel::engine {

class AssetBundle;

// The kinds a bundle entry can hold (each described by its record in asset_kinds.h). Any asks
// for whatever kind the entry has.
enum class AssetKind {
    Any,
    Text,
    Template,
    Sprite,
    SpriteAtlas,
    Texture2D,
    Material,
    AudioClip,
    SkeletonData,
    Manifest,
};

// The index name of a kind ("text", "template", ...); "any" for Any.
const char* AssetKindName(AssetKind kind);
// The kind with that index name; nullopt for an unknown name (and for "any").
std::optional<AssetKind> ParseAssetKind(std::string_view name);

class Asset : public Object {
public:
    AssetKind kind() const { return m_kind; }
    // The bundle the asset came from while that bundle is open, else nullptr.
    AssetBundle* bundle() const;

protected:
    Asset(std::string name, AssetKind kind) : Object(std::move(name)), m_kind(kind) {}

private:
    friend class AssetBundle;
    AssetKind m_kind;
    Handle<AssetBundle> m_bundle;  // empty once its bundle is unloaded
    size_t m_entryIndex = 0;       // its place in the bundle's index
};

namespace detail {
// The orphan registry: assets of bundles unloaded without their assets.
void AdoptOrphans(std::vector<std::unique_ptr<Asset>> assets);
size_t OrphanCount();
// Frees a bundle-owned or orphaned asset; false (and nothing happens) for any other asset.
bool DestroyAsset(Asset* asset);
}  // namespace detail

}  // namespace keel::engine
