// Resource bundles from Lua: Engine.AssetBundle with its requests and manifest, and the asset
// kinds scripts read (Engine.TextAsset, Texture2D, Sprite, Material, AudioClip).
#include "platform/engine/asset_bundle.h"
#include "platform/engine/asset_bundle_manifest.h"
#include "platform/engine/asset_kinds.h"
#include "platform/engine/assets.h"
#include "platform/luahost/class_binding.h"
#include "platform/luahost/convert.h"
#include "platform/luahost/host_internal.h"
#include "platform/luahost/member_binding.h"

namespace keel::luahost::detail {
namespace {

using engine::Asset;
using engine::AssetBundle;
using engine::AssetBundleCreateRequest;
using engine::AssetBundleManifest;
using engine::AssetBundleRequest;
using engine::AssetKind;
using engine::AudioClip;
using engine::Material;
using engine::Sprite;
using engine::TextAsset;
using engine::Texture2D;

// An optional Engine.AssetKind argument (Any when absent).
AssetKind KindArg(lua_State* L, int index) {
    int kind = Opt<int>(L, index, static_cast<int>(AssetKind::Any));
    bool known = kind == static_cast<int>(AssetKind::Any) ||
                 engine::FindAssetKind(static_cast<AssetKind>(kind)) != nullptr;
    if (!known) throw ArgError(index, "Engine.AssetKind expected");
    return static_cast<AssetKind>(kind);
}

// b:LoadAsset(name [, kind]) -> asset or nil; b:LoadAssetAsync(name [, kind]) -> request
int AssetBundle_LoadAsset(lua_State* L) {
    AssetBundle* b = CheckObject<AssetBundle>(L, 1);
    return Push(L, b->LoadAsset(Check<std::string_view>(L, 2), KindArg(L, 3)));
}
int AssetBundle_LoadAssetAsync(lua_State* L) {
    AssetBundle* b = CheckObject<AssetBundle>(L, 1);
    return Push(L, b->LoadAssetAsync(Check<std::string>(L, 2), KindArg(L, 3)));
}

// Engine.AssetBundle.LoadFromFile(path) -> bundle or nil; LoadFromFileAsync(path) -> request;
// GetAllLoadedAssetBundles() -> {bundle...}; UnloadAllAssetBundles(unloadAllObjects);
// b:Contains(name), b:GetAllAssetNames(), b:Unload(unloadAllLoadedObjects), b.path
constexpr Member ASSET_BUNDLE[] = {
    BoundFunction<&AssetBundle::LoadFromFile>("LoadFromFile"),
    BoundFunction<&AssetBundle::LoadFromFileAsync>("LoadFromFileAsync"),
    BoundFunction<&AssetBundle::GetAllLoadedAssetBundles>("GetAllLoadedAssetBundles"),
    BoundFunction<&AssetBundle::UnloadAllAssetBundles>("UnloadAllAssetBundles"),
    KEEL_LUA_METHOD(AssetBundle, LoadAsset),
    KEEL_LUA_METHOD(AssetBundle, LoadAssetAsync),
    BoundMethod<&AssetBundle::Contains>("Contains"),
    BoundMethod<&AssetBundle::GetAllAssetNames>("GetAllAssetNames"),
    BoundMethod<&AssetBundle::Unload>("Unload"),
    BoundGet<&AssetBundle::path>("path"),
};

// request.assetBundle, request.asset (read; nil until done or on failure)
constexpr Member CREATE_REQUEST[] = {
    BoundGet<&AssetBundleCreateRequest::assetBundle>("assetBundle"),
};
// Hand-written: asset() is overloaded.
int AssetBundleRequest_get_asset(lua_State* L) {
    return Push(L, CheckObject<AssetBundleRequest>(L, 1)->asset());
}
constexpr Member ASSET_REQUEST[] = {KEEL_LUA_GET(AssetBundleRequest, asset)};

// manifest:GetAllAssetBundles(), GetDirectDependencies(name), GetAllDependencies(name)
constexpr Member MANIFEST[] = {
    BoundMethod<&AssetBundleManifest::GetAllAssetBundles>("GetAllAssetBundles"),
    BoundMethod<&AssetBundleManifest::GetDirectDependencies>("GetDirectDependencies"),
    BoundMethod<&AssetBundleManifest::GetAllDependencies>("GetAllDependencies"),
};

// asset.kind (an Engine.AssetKind)
constexpr Member ASSET[] = {BoundGet<&Asset::kind>("kind")};

// text.text, text.bytes (the same bytes; any bytes, zeros included)
constexpr Member TEXT_ASSET[] = {
    BoundGet<&TextAsset::text>("text"),
    BoundGet<&TextAsset::text>("bytes"),
};

constexpr Member TEXTURE[] = {
    BoundGet<&Texture2D::width>("width"),
    BoundGet<&Texture2D::height>("height"),
};

constexpr Member SPRITE[] = {
    BoundGet<&Sprite::rect>("rect"),
    BoundGet<&Sprite::pivot>("pivot"),
};

// material.shaderName, HasProperty(name), GetFloat/SetFloat, GetColor/SetColor, GetString
constexpr Member MATERIAL[] = {
    BoundGet<&Material::shaderName>("shaderName"),
    BoundMethod<&Material::HasProperty>("HasProperty"),
    BoundMethod<&Material::GetFloat>("GetFloat"),
    BoundMethod<&Material::SetFloat>("SetFloat"),
    BoundMethod<&Material::GetColor>("GetColor"),
    BoundMethod<&Material::SetColor>("SetColor"),
    BoundMethod<&Material::GetString>("GetString"),
};

constexpr Member AUDIO_CLIP[] = {
    BoundGet<&AudioClip::length>("length"),
    BoundGet<&AudioClip::frequency>("frequency"),
    BoundGet<&AudioClip::channels>("channels"),
    BoundGet<&AudioClip::samples>("samples"),
};

}  // namespace

void RegisterAssetTypes(lua_State* L) {
    RegisterEnum(L, "Engine.AssetKind", {{"Any", static_cast<int>(AssetKind::Any)}});
    for (const engine::AssetKindInfo& k : engine::AssetKinds())
        RegisterEnum(L, "Engine.AssetKind", {{k.scriptName, static_cast<int>(k.kind)}});
    RegisterClass<AssetBundle, engine::Object>(L, "Engine.AssetBundle", ASSET_BUNDLE);
    RegisterClass<AssetBundleCreateRequest, engine::AsyncOperation>(
        L, "Engine.AssetBundleCreateRequest", CREATE_REQUEST);
    RegisterClass<AssetBundleRequest, engine::AsyncOperation>(L, "Engine.AssetBundleRequest",
                                                              ASSET_REQUEST);
    RegisterClass<Asset, engine::Object>(L, "Engine.Asset", ASSET);
    RegisterClass<AssetBundleManifest, Asset>(L, "Engine.AssetBundleManifest", MANIFEST);
    RegisterClass<TextAsset, Asset>(L, "Engine.TextAsset", TEXT_ASSET);
    RegisterClass<Texture2D, Asset>(L, "Engine.Texture2D", TEXTURE);
    RegisterClass<Sprite, Asset>(L, "Engine.Sprite", SPRITE);
    RegisterClass<Material, Asset>(L, "Engine.Material", MATERIAL);
    RegisterClass<AudioClip, Asset>(L, "Engine.AudioClip", AUDIO_CLIP);
}

}  // namespace keel::luahost::detail
