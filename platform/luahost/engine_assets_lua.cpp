// Resource bundles from Lua: Engine.AssetBundle with its requests and manifest, and the asset
// kinds scripts read (Engine.TextAsset, Texture2D, Sprite, Material, AudioClip).
#include "platform/engine/asset_bundle.h"
#include "platform/engine/asset_bundle_manifest.h"
#include "platform/engine/asset_kinds.h"
#include "platform/engine/assets.h"
#include "platform/luahost/class_binding.h"
#include "platform/luahost/convert.h"
#include "platform/luahost/host_internal.h"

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

// Engine.AssetBundle.LoadFromFile(path) -> bundle or nil; LoadFromFileAsync(path) -> request;
// GetAllLoadedAssetBundles() -> {bundle...}; UnloadAllAssetBundles(unloadAllObjects)
int AssetBundle_LoadFromFile(lua_State* L) {
    return Push(L, AssetBundle::LoadFromFile(Check<std::string>(L, 1)));
}
int AssetBundle_LoadFromFileAsync(lua_State* L) {
    return Push(L, AssetBundle::LoadFromFileAsync(Check<std::string>(L, 1)));
}
int AssetBundle_GetAllLoadedAssetBundles(lua_State* L) {
    return Push(L, AssetBundle::GetAllLoadedAssetBundles());
}
int AssetBundle_UnloadAllAssetBundles(lua_State* L) {
    AssetBundle::UnloadAllAssetBundles(Check<bool>(L, 1));
    return 0;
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
int AssetBundle_Contains(lua_State* L) {
    return Push(L, CheckObject<AssetBundle>(L, 1)->Contains(Check<std::string_view>(L, 2)));
}
int AssetBundle_GetAllAssetNames(lua_State* L) {
    return Push(L, CheckObject<AssetBundle>(L, 1)->GetAllAssetNames());
}
int AssetBundle_Unload(lua_State* L) {
    CheckObject<AssetBundle>(L, 1)->Unload(Check<bool>(L, 2));
    return 0;
}
int AssetBundle_get_path(lua_State* L) {
    return Push(L, CheckObject<AssetBundle>(L, 1)->path());
}

constexpr Member ASSET_BUNDLE[] = {
    KEEL_LUA_FUNCTION(AssetBundle, LoadFromFile),
    KEEL_LUA_FUNCTION(AssetBundle, LoadFromFileAsync),
    KEEL_LUA_FUNCTION(AssetBundle, GetAllLoadedAssetBundles),
    KEEL_LUA_FUNCTION(AssetBundle, UnloadAllAssetBundles),
    KEEL_LUA_METHOD(AssetBundle, LoadAsset),
    KEEL_LUA_METHOD(AssetBundle, LoadAssetAsync),
    KEEL_LUA_METHOD(AssetBundle, Contains),
    KEEL_LUA_METHOD(AssetBundle, GetAllAssetNames),
    KEEL_LUA_METHOD(AssetBundle, Unload),
    KEEL_LUA_GET(AssetBundle, path),
};

// request.assetBundle, request.asset (read; nil until done or on failure)
int AssetBundleCreateRequest_get_assetBundle(lua_State* L) {
    return Push(L, CheckObject<AssetBundleCreateRequest>(L, 1)->assetBundle());
}
constexpr Member CREATE_REQUEST[] = {KEEL_LUA_GET(AssetBundleCreateRequest, assetBundle)};
int AssetBundleRequest_get_asset(lua_State* L) {
    return Push(L, CheckObject<AssetBundleRequest>(L, 1)->asset());
}
constexpr Member ASSET_REQUEST[] = {KEEL_LUA_GET(AssetBundleRequest, asset)};

// manifest:GetAllAssetBundles(), GetDirectDependencies(name), GetAllDependencies(name)
int AssetBundleManifest_GetAllAssetBundles(lua_State* L) {
    return Push(L, CheckObject<AssetBundleManifest>(L, 1)->GetAllAssetBundles());
}
int AssetBundleManifest_GetDirectDependencies(lua_State* L) {
    return Push(
        L, CheckObject<AssetBundleManifest>(L, 1)->GetDirectDependencies(Check<std::string>(L, 2)));
}
int AssetBundleManifest_GetAllDependencies(lua_State* L) {
    return Push(
        L, CheckObject<AssetBundleManifest>(L, 1)->GetAllDependencies(Check<std::string>(L, 2)));
}
constexpr Member MANIFEST[] = {
    KEEL_LUA_METHOD(AssetBundleManifest, GetAllAssetBundles),
    KEEL_LUA_METHOD(AssetBundleManifest, GetDirectDependencies),
    KEEL_LUA_METHOD(AssetBundleManifest, GetAllDependencies),
};

// asset.kind (an Engine.AssetKind)
int Asset_get_kind(lua_State* L) {
    return Push(L, CheckObject<Asset>(L, 1)->kind());
}
constexpr Member ASSET[] = {KEEL_LUA_GET(Asset, kind)};

// text.text, text.bytes (the same bytes; any bytes, zeros included)
int TextAsset_get_text(lua_State* L) {
    return Push(L, CheckObject<TextAsset>(L, 1)->text());
}
int TextAsset_get_bytes(lua_State* L) {
    return Push(L, CheckObject<TextAsset>(L, 1)->text());
}
constexpr Member TEXT_ASSET[] = {KEEL_LUA_GET(TextAsset, text), KEEL_LUA_GET(TextAsset, bytes)};

int Texture2D_get_width(lua_State* L) {
    return Push(L, CheckObject<Texture2D>(L, 1)->width());
}
int Texture2D_get_height(lua_State* L) {
    return Push(L, CheckObject<Texture2D>(L, 1)->height());
}
constexpr Member TEXTURE[] = {KEEL_LUA_GET(Texture2D, width), KEEL_LUA_GET(Texture2D, height)};

int Sprite_get_rect(lua_State* L) {
    return Push(L, CheckObject<Sprite>(L, 1)->rect());
}
int Sprite_get_pivot(lua_State* L) {
    return Push(L, CheckObject<Sprite>(L, 1)->pivot());
}
constexpr Member SPRITE[] = {KEEL_LUA_GET(Sprite, rect), KEEL_LUA_GET(Sprite, pivot)};

// material.shaderName, HasProperty(name), GetFloat/SetFloat, GetColor/SetColor, GetString
int Material_get_shaderName(lua_State* L) {
    return Push(L, CheckObject<Material>(L, 1)->shaderName());
}
int Material_HasProperty(lua_State* L) {
    return Push(L, CheckObject<Material>(L, 1)->HasProperty(Check<std::string>(L, 2)));
}
int Material_GetFloat(lua_State* L) {
    return Push(L, CheckObject<Material>(L, 1)->GetFloat(Check<std::string>(L, 2)));
}
int Material_SetFloat(lua_State* L) {
    CheckObject<Material>(L, 1)->SetFloat(Check<std::string>(L, 2), Check<float>(L, 3));
    return 0;
}
int Material_GetColor(lua_State* L) {
    return Push(L, CheckObject<Material>(L, 1)->GetColor(Check<std::string>(L, 2)));
}
int Material_SetColor(lua_State* L) {
    CheckObject<Material>(L, 1)->SetColor(Check<std::string>(L, 2), Check<engine::Color>(L, 3));
    return 0;
}
int Material_GetString(lua_State* L) {
    return Push(L, CheckObject<Material>(L, 1)->GetString(Check<std::string>(L, 2)));
}
constexpr Member MATERIAL[] = {
    KEEL_LUA_GET(Material, shaderName),   KEEL_LUA_METHOD(Material, HasProperty),
    KEEL_LUA_METHOD(Material, GetFloat),  KEEL_LUA_METHOD(Material, SetFloat),
    KEEL_LUA_METHOD(Material, GetColor),  KEEL_LUA_METHOD(Material, SetColor),
    KEEL_LUA_METHOD(Material, GetString),
};

int AudioClip_get_length(lua_State* L) {
    return Push(L, CheckObject<AudioClip>(L, 1)->length());
}
int AudioClip_get_frequency(lua_State* L) {
    return Push(L, CheckObject<AudioClip>(L, 1)->frequency());
}
int AudioClip_get_channels(lua_State* L) {
    return Push(L, CheckObject<AudioClip>(L, 1)->channels());
}
int AudioClip_get_samples(lua_State* L) {
    return Push(L, CheckObject<AudioClip>(L, 1)->samples());
}
constexpr Member AUDIO_CLIP[] = {
    KEEL_LUA_GET(AudioClip, length),
    KEEL_LUA_GET(AudioClip, frequency),
    KEEL_LUA_GET(AudioClip, channels),
    KEEL_LUA_GET(AudioClip, samples),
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
