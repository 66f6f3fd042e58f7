// AssetManager: instance, start-up routine, configuration and paths.
#include "shell/assets/asset_manager.h"

#include <filesystem>

#include <stdexcept>

#include "platform/engine/application.h"
#include "platform/engine/asset_bundle.h"
#include "platform/engine/game_object_template.h"
#include "platform/engine/json_reader.h"
#include "platform/engine/log.h"
#include "shell/base/fail_if.h"
#include "shell/base/persistent_instance.h"
#include "shell/resource/r_framework.h"
#include "shell/resource/resource_manager.h"

namespace keel::shell {

namespace {

// The manifest bundle of the resource bundle set and its manifest asset, as the content build
// writes them next to the bundles.
constexpr const char* MANIFEST_BUNDLE = "/data/data";
constexpr const char* MANIFEST_ASSET = "AssetBundleManifest";

// An asset's text form for the log: its name and kind.
std::string TextForm(const engine::Asset* asset) {
    // A failed load thus logs an empty text instead of dereferencing null.
    if (!asset) return "";
    return asset->name() + " (" + engine::AssetKindName(asset->kind()) + ")";
}

}  // namespace

// The handle empties when the component goes away, so the next call makes a new manager and runs
// Init on it again. Don't keep the returned pointer beyond the component's life.
AssetManager* AssetManager::instance() {
    if (!mInst) {
        mInst = CreatePersistentInstance<AssetManager>("AssetManager");
        mInst->Init();
    }
    return mInst.Get();
}

// Drops the old material first, so a missing or malformed resource leaves none. Calling it again
// is allowed, but a pointer taken earlier from spineMaterial() dies with the reset.
void AssetManager::Init() {
    m_spineMaterial.reset();
    std::optional<std::string> text = engine::Application::LoadTextResource("SkeletonGraphicDefault");
    if (!text) return;
    std::optional<nlohmann::json> read = engine::ReadJson(*text, nullptr);
    KEEL_FAIL_IF(!read || !read->is_object(), ,
                 "The built-in material \"SkeletonGraphicDefault\" is not a JSON object");
    nlohmann::json& j = *read;
    auto shader = j.find("shader");
    auto properties = j.find("properties");
    // A missing or non-string shader becomes "", and missing or non-object properties become {}.
    // The properties can be moved out because the parsed JSON is local and not read afterwards.
    m_spineMaterial = std::make_unique<engine::Material>(
        "SkeletonGraphicDefault", shader != j.end() && shader->is_string() ? shader->get<std::string>() : "",
        properties != j.end() && properties->is_object() ? std::move(*properties) : nlohmann::json::object());
}

// A missing framework is only logged; the manifest step still runs.
engine::Routine AssetManager::loadAssetBundles() {
    if (RFramework* framework = RFramework::Instance())
        framework->InitLoad();
    else
        engine::Log::Error("loadAssetBundles: no RFramework in the scene");
    std::string manifestPath = engine::Application::WritableFolder() + MANIFEST_BUNDLE;
    std::error_code ec;
    // A manifest already held is kept, so running the routine again doesn't reload it. The
    // error_code overload turns a failed file check into false instead of an exception.
    if (!mainfest && std::filesystem::is_regular_file(manifestPath, ec)) {
        if (engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile(manifestPath))
            mainfest = bundle->LoadAsset<engine::AssetBundleManifest>(MANIFEST_ASSET);
    }
    // Reached whether or not a manifest was found, so the routine takes a frame either way; a
    // caller needing the manifest must check mainfest.
    co_await engine::NextFrame{};
}

std::vector<std::string> AssetManager::GetAllDependencies(const std::string& name) const {
    const engine::AssetBundleManifest* manifest = mainfest.Get();
    if (!manifest)
        throw std::runtime_error("AssetManager.GetAllDependencies: no bundle manifest is loaded");
    // For "shop" depending on "fonts" and "icons" the result is {"shop", "fonts", "icons"};
    // without dependencies it is just {"shop"}.
    std::vector<std::string> list{name};
    for (const std::string& dependency : manifest->GetAllDependencies(name)) list.push_back(dependency);
    return list;
}

void AssetManager::LoadGameObjectAsset(const std::string& path, const std::string& resType,
                                       const std::function<void(engine::Asset*)>& func) {
    ResourceManager& rm = ResourceManager::Instance();
    engine::Asset* asset = nullptr;
    // The kind is compared exactly, so "Prefab" matches no branch and asset stays nullptr.
    if (resType == "prefab")
        asset = rm.LoadResource<engine::GameObjectTemplate>(path);
    else if (resType == "material")
        asset = rm.LoadResource<engine::Material>(path);
    else if (resType == "audio")
        asset = rm.LoadResource<engine::AudioClip>(path);
    engine::Log::Info("===========================path=======" + path);
    engine::Log::Info("===========================obj=======" + TextForm(asset));
    // Runs before this method returns, not in a later frame. Without func the asset has still been
    // loaded and logged.
    if (func) func(asset);
}

void AssetManager::LoadAssetSpriteAsset(const std::string& path,
                                        const std::function<void(engine::SpriteAtlas*)>& action) {
    engine::SpriteAtlas* atlas = ResourceManager::Instance().LoadSpriteBySpriteAtlas(path);
    if (action) action(atlas);
}

void AssetManager::LoadAssetSpriteChildAsset(const std::string& path, const std::string& childImgName,
                                             const std::function<void(engine::Sprite*)>& func) {
    // The load happens even when func is empty; only the call is skipped.
    engine::Sprite* sprite = ResourceManager::Instance().LoadSpriteBySpriteAtlas(path, childImgName);
    if (func) func(sprite);
}

// An unset configuration gives "" rather than the JSON text "null". Otherwise the text is compact,
// and dump throws when a string isn't valid UTF-8.
std::string AssetManager::ReadConfig() const { return configStr.is_null() ? "" : configStr.dump(); }

// An empty string marks the path as not yet computed. The reference points into the manager, so
// copy it to keep it longer.
const std::string& AssetManager::streamingAssetsPath() {
    if (mStreamingAssetsPath.empty())
        mStreamingAssetsPath = engine::Application::StreamingAssetsFolder() + "/";
    return mStreamingAssetsPath;
}

const std::string& AssetManager::localPath() {
    if (mLocalPath.empty()) mLocalPath = "file://" + engine::Application::WritableFolder() + "/";
    return mLocalPath;
}

bool AssetManager::LocalFileExistEx(const std::string& filePath) const {
    std::error_code ec;
    // A directory of that name, or an error while checking, counts as no file.
    return std::filesystem::is_regular_file(engine::Application::WritableFolder() + "/" + filePath,
                                            ec);
}

}  // namespace keel::shell
