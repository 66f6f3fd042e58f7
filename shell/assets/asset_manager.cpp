// AssetManager: instance, start-up routine, configuration and paths.
#include "shell/assets/asset_manager.h"

#include <filesystem>

#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "shell/base/persistent_instance.h"
#include "shell/resource/r_framework.h"

namespace keel::shell {

AssetManager* AssetManager::instance() {
    if (!mInst) mInst = CreatePersistentInstance<AssetManager>("AssetManager");
    return mInst;
}

AssetManager::~AssetManager() {
    if (mInst == this) mInst = nullptr;
}

engine::Routine AssetManager::loadAssetBundles() {
    if (RFramework* framework = RFramework::Instance())
        framework->InitLoad();
    else
        engine::Log::Error("loadAssetBundles: no RFramework in the scene");
    co_await engine::NextFrame{};
}

std::string AssetManager::ReadConfig() const { return configStr.is_null() ? "" : configStr.dump(); }

const std::string& AssetManager::streamingAssetsPath() {
    if (mStreamingAssetsPath.empty())
        mStreamingAssetsPath = engine::Application::StreamingAssetsFolder() + "/";
    return mStreamingAssetsPath;
}

const std::string& AssetManager::localPath() {
    if (mLocalPath.empty()) mLocalPath = "file://" + engine::Application::WritableFolder() + "/";
    return mLocalPath;
}

bool AssetManager::LocalFileExistEx(const std::string& name) const {
    std::error_code ec;
    return std::filesystem::is_regular_file(engine::Application::WritableFolder() + "/" + name, ec);
}

}  // namespace keel::shell
