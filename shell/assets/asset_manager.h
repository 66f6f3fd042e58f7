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

namespace keel::engine {
class Animator;
}  // namespace keel::engine
namespace keel::uikit {
class Image;
}  // namespace keel::uikit
namespace keel::skeleton {
class UiSkeleton;
class WorldSkeleton;
}  // namespace keel::skeleton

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

    // UI members (asset_manager_ui.cpp).
    // Resizes obj to its sprite's native pixel size when it is a UI image; otherwise nothing.
    void SetNativeSize(engine::Object* obj);
    // Loads the sprite at path into img (nullptr clears it) and calls func with a one-element
    // array holding the sprite (nullptr when it failed), never the sprite itself.
    void LoadSpriteSpriteAsset(uikit::Image* img, const std::string& path,
                               const std::function<void(const std::vector<engine::Sprite*>&)>& func);
    // Copies _anim (a template or a scene object) under parent at the local position offset,
    // plays the state animClip on the copy's animator and, once the clip of that name has played
    // loops times (game time), calls playFunc with the copy. An inactive parent: the copy is
    // destroyed at once and nothing is called. Throws std::runtime_error (a script error) when
    // the copy has no animator.
    void PlayAnim(const engine::Object* _anim, engine::GameObject* parent, const std::string& animClip,
                  engine::Vec3 offset, std::function<void(engine::GameObject*)> playFunc,
                  int loops = 1);
    // Waits the length of animClip (the first clip of that name; 0 when none) times loopnum in
    // game time, then calls playFunc with the animator's scene object if the animator is still
    // there. Returned unstarted.
    engine::Routine PlayCallback(engine::Handle<engine::Animator> animator, std::string animClip,
                                 std::function<void(engine::GameObject*)> playFunc, int loopnum);

    const engine::Material* spineMaterial() const { return m_spineMaterial.get(); }

    // Skeletal members (asset_manager_spine.cpp). Data assets come from the resource manager,
    // one hold per load, and go back through ReleaseSpineRes. Routines wait a frame first and
    // call their callbacks only when set; the Async forms start them on the manager.
    using ObjectCallback = std::function<void(engine::GameObject*)>;
    // A new object nodeName ("spine_ani" for "") with a UI skeleton of path under parent (local
    // position zero, layer 5), aniName started (unless "") with isLoop; then func(object).
    engine::Routine AddSpineAssetToParent(std::string path, engine::Handle<engine::GameObject> parent,
                                          std::string nodeName = "", std::string aniName = "",
                                          bool isLoop = false, ObjectCallback func = {},
                                          float playSpeed = 1);
    void AsyncAddSpineAssetToParent(std::string path, engine::GameObject* parent,
                                    std::string nodeName = "", std::string aniName = "",
                                    bool isLoop = false, ObjectCallback func = {},
                                    float playSpeed = 1);
    // Gives obj a UI (or scene) skeleton of path unless it has one; returns the object.
    engine::GameObject* LoasUISpineAsset(const std::string& path, engine::GameObject* obj);
    engine::GameObject* LoasSpineAsset(const std::string& path, engine::GameObject* obj);
    // Loads path; a UI skeleton of another asset on obj is released and removed with every
    // child but "Renderer" (one frame more), then obj gets a UI skeleton of path; func(obj).
    engine::Routine DownLoadUISpineAsset(std::string path, engine::Handle<engine::GameObject> obj,
                                         ObjectCallback func);
    void AsyncLoasUISpineAsset(std::string path, engine::GameObject* obj, ObjectCallback func);
    // Restarts the UI skeleton with animationName; func1(object) at every completion, func2
    // (event name) at every event.
    void SetUISpineAssetAnimator(engine::GameObject* spinObj, const std::string& animationName,
                                 bool isLoop, ObjectCallback func1 = {},
                                 std::function<void(const std::string&)> func2 = {});
    // Restarts the scene skeleton with animationName; func() once, at the first completion.
    void SetSpineAssetAnimator(engine::GameObject* spinObj, const std::string& animationName,
                               bool isLoop, std::function<void()> func);
    void SetSpinePlaySpeed(engine::GameObject* spineObj, float speed = 1);
    // Swap the skeleton's data asset for the one at path (the old one released).
    void ChangUISpineAsset(const std::string& path, engine::GameObject* spinObj);
    void ChangSpineAsset(const std::string& path, engine::GameObject* spinObj);
    // A frame later, with func set: swaps obj's UI skeleton asset and calls func(object).
    engine::Routine DownChangSpineAsset(std::string path, engine::Handle<engine::GameObject> obj,
                                        ObjectCallback func);
    void AsyncChangSpineAsset(std::string path, engine::GameObject* obj, ObjectCallback func);
    // Detaches the component's data asset and gives it back to the resource manager
    // (_state: destroyed at a count of zero). Nothing without an asset.
    void ReleaseSpineRes(skeleton::UiSkeleton* _nowSpineObj, bool _state);
    void ReleaseSpineRes(skeleton::WorldSkeleton* _nowSpineObj, bool _state);

    // The package's built-in files folder followed by "/", and the writable folder as a file URL
    // ("file://" + folder + "/"); each computed once.
    const std::string& streamingAssetsPath();
    const std::string& localPath();
    // Whether the writable folder holds the file.
    bool LocalFileExistEx(const std::string& filePath) const;

    // The manifest of the resource bundle set; empty until loadAssetBundles finds one.
    engine::Handle<engine::AssetBundleManifest> mainfest;

private:
    // A UI skeleton of data on obj with the skeletal material, fitted to the canvas renderers.
    skeleton::UiSkeleton* AddUiSkeleton(engine::GameObject* obj, engine::SkeletonDataAsset* data);

    inline static engine::Handle<AssetManager> mInst;  // empty once the component is gone
    std::unique_ptr<engine::Material> m_spineMaterial;
    std::string mStreamingAssetsPath;
    std::string mLocalPath;
};

}  // namespace keel::shell
