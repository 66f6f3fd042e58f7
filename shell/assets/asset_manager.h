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

#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/component.h"

namespace keel::shell {

class AssetManager : public engine::MonoBehaviour {
public:
    static AssetManager* instance();
    ~AssetManager() override;

    std::string versionInfo;
    nlohmann::json configStr;

    // Brings up the resource framework (RFramework.InitLoad), waits one frame and ends.
    // Returned unstarted.
    engine::Routine loadAssetBundles();
    // configStr as JSON text.
    std::string ReadConfig() const;

    // The package's built-in files folder followed by "/", and the writable folder as a file URL
    // ("file://" + folder + "/"); each computed once.
    const std::string& streamingAssetsPath();
    const std::string& localPath();
    // Whether the writable folder holds the file.
    bool LocalFileExistEx(const std::string& name) const;

private:
    inline static AssetManager* mInst = nullptr;
    std::string mStreamingAssetsPath;
    std::string mLocalPath;
};

}  // namespace keel::shell
