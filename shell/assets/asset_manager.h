#pragma once
// AssetManager: the scene-independent component through which the scripts reach assets, and the
// holder of shell-wide state: the channel configuration (configStr), the version of the resource
// set in effect (versionInfo) and the two base paths.
//
//   AssetManager::instance()->configStr = nlohmann::json::parse(text);
//   co_await AssetManager::instance()->loadAssetBundles();
//
// Created on first use of instance() (a persistent scene object named "AssetManager").
// Main thread only.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/engine/asset_bundle_manifest.h"
#include "platform/engine/assets.h"
#include "platform/engine/component.h"

namespace keel::shell {

class AssetManager : public engine::ScriptComponent {
public:
    static AssetManager* instance();

    std::string versionInfo;
    nlohmann::json configStr;

    // Loads the material of UI skeletal graphics from the built-in resource
    // "SkeletonGraphicDefault" (empty when absent). Runs when the instance is made.
    void Init();
    // Brings up the resource framework (RFramework.InitLoad), loads the manifest of the resource
    // bundle set (data/data in the writable folder, when present), waits one frame and ends.
    // Returned unstarted.
    engine::Routine loadAssetBundles();
    // `name`, then every dependency of `name` in the manifest's order. Throws std::runtime_error
    // when no manifest is loaded (a script error for scripts).
    std::vector<std::string> GetAllDependencies(const std::string& name) const;
    // configStr as JSON text.
    std::string ReadConfig() const;

    // Loads the asset of `path` with the resource manager ("prefab": the template itself,
    // "material", "audio"; any other kind loads nothing), logs the path and the asset, and calls
    // func with it (nullptr when nothing loaded). Each load holds the asset once.
    void LoadGameObjectAsset(const std::string& path, const std::string& resType,
                             const std::function<void(engine::Asset*)>& func);
    // Calls action with the sprite atlas at `path` (nullptr when it fails).
    void LoadAssetSpriteAsset(const std::string& path,
                              const std::function<void(engine::SpriteAtlas*)>& action);
    // Calls func with the sprite `childImgName` of the atlas at `path` (nullptr when absent).
    void LoadAssetSpriteChildAsset(const std::string& path, const std::string& childImgName,
                                   const std::function<void(engine::Sprite*)>& func);

    const engine::Material* spineMaterial() const { return m_spineMaterial.get(); }

    // The package's built-in files folder followed by "/", and the writable folder as a file URL
    // ("file://" + folder + "/"); each computed once.
    const std::string& streamingAssetsPath();
    const std::string& localPath();
    // Whether the writable folder holds the file.
    bool LocalFileExistEx(const std::string& filePath) const;

    // The manifest of the resource bundle set; empty until loadAssetBundles finds one.
    engine::Handle<engine::AssetBundleManifest> mainfest;

private:
    inline static engine::Handle<AssetManager> mInst;  // empty once the component is gone
    std::unique_ptr<engine::Material> m_spineMaterial;
    std::string mStreamingAssetsPath;
    std::string mLocalPath;
};

}  // namespace keel::shell
