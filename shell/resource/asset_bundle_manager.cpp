// AssetBundleManager: reading the configuration and counting bundle references.
#include "shell/resource/asset_bundle_manager.h"

#include <filesystem>

#include "platform/engine/application.h"
#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "shell/base/fail_if.h"
#include "shell/resource/asset_bundle_config.h"
#include "shell/resource/crc32.h"
#include "shell/resource/object_manager.h"

namespace keel::shell {

AssetBundleManager::AssetBundleManager()
    : m_AssetBundleItemPool(
          ObjectManager::Instance().GetOrCreatClassPool<AssetBundleItem>(ASSET_BUNDLE_ITEM_POOL_CAPACITY)) {}

std::string AssetBundleManager::ABLoadPath() const {
    return engine::Application::WritableFolder() + "/data/";
}

bool AssetBundleManager::LoadAssetBundleConfig() {
    m_ResouceItemDic.clear();
    engine::AssetBundle* bundle = OpenConfigBundle();
    engine::TextAsset* text = bundle ? bundle->LoadAsset<engine::TextAsset>(m_ABConfigABName) : nullptr;
    KEEL_FAIL_IF(text == nullptr, false, "AssetBundleConfig is no exist!");
    formats::Result<AssetBundleConfig> config = AssetBundleConfig::FromNrbf(text->bytes());
    KEEL_FAIL_IF(!config.ok(), false, "AssetBundleConfig can not be read: " + config.status().message());
    if (!config->ABList) return true;
    for (const std::optional<ABBase>& entry : *config->ABList) {
        if (!entry) continue;
        auto item = std::make_unique<ResouceItem>();
        item->m_Crc = entry->Crc;
        item->m_AssetName = entry->AssetName.value_or("");
        item->m_ABName = entry->ABName.value_or("");
        if (entry->ABDependce)
            for (const std::optional<std::string>& name : *entry->ABDependce)
                if (name) item->m_DependAssetBundle.push_back(*name);
        if (m_ResouceItemDic.contains(item->m_Crc)) {
            engine::Log::Error("重复的Crc 资源名:" + item->m_AssetName + " ab包名：" + item->m_ABName);
            continue;
        }
        const uint32_t key = item->m_Crc;
        m_ResouceItemDic.emplace(key, std::move(item));
    }
    return true;
}

engine::AssetBundle* AssetBundleManager::OpenConfigBundle() const {
    // The configuration bundle stays open once read; a second read uses the open one.
    const std::string path = ABLoadPath() + m_ABConfigABName;
    for (engine::AssetBundle* open : engine::AssetBundle::GetAllLoadedAssetBundles())
        if (open->path() == path) return open;
    return engine::AssetBundle::LoadFromFile(path);
}

ResouceItem* AssetBundleManager::LoadResouceAssetBundle(uint32_t crc) {
    auto it = m_ResouceItemDic.find(crc);
    KEEL_FAIL_IF(it == m_ResouceItemDic.end(), nullptr,
                 "LoadResourceAssetBundle error: can not find crc " + std::to_string(crc) +
                     " in AssetBundleConfig");
    ResouceItem* item = it->second.get();
    item->m_AssetBundle = LoadAssetBundle(item->m_ABName);
    for (const std::string& name : item->m_DependAssetBundle) LoadAssetBundle(name);
    return item;
}

engine::AssetBundle* AssetBundleManager::LoadAssetBundle(const std::string& name) {
    const uint32_t key = Crc32::GetCrc32(name);
    auto it = m_AssetBundleItemDic.find(key);
    if (it != m_AssetBundleItemDic.end()) {
        ++it->second->RefCount;
        return it->second->assetBundle.Get();
    }
    const std::string fullPath = ABLoadPath() + name;
    engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile(fullPath);
    if (bundle == nullptr) engine::Log::Error(" Load AssetBundle Error:" + fullPath);
    std::unique_ptr<AssetBundleItem> record = m_AssetBundleItemPool.Spawn(true);
    record->assetBundle = bundle;
    record->RefCount += 1;
    m_AssetBundleItemDic.emplace(key, std::move(record));
    return bundle;
}

void AssetBundleManager::ReleaseAsset(const ResouceItem* item) {
    if (item == nullptr) return;
    for (const std::string& name : item->m_DependAssetBundle) UnLoadAssetBundle(name);
    UnLoadAssetBundle(item->m_ABName);
}

void AssetBundleManager::UnLoadAssetBundle(const std::string& name) {
    auto it = m_AssetBundleItemDic.find(Crc32::GetCrc32(name));
    if (it == m_AssetBundleItemDic.end()) return;
    AssetBundleItem& record = *it->second;
    if (--record.RefCount > 0) return;
    engine::AssetBundle* bundle = record.assetBundle.Get();
    if (bundle == nullptr) return;
    bundle->Unload(true);
    record.Rest();
    m_AssetBundleItemPool.Recycle(std::move(it->second));
    m_AssetBundleItemDic.erase(it);
}

ResouceItem* AssetBundleManager::FindResourceItme(uint32_t crc) const {
    auto it = m_ResouceItemDic.find(crc);
    return it == m_ResouceItemDic.end() ? nullptr : it->second.get();
}

bool AssetBundleManager::LocalFileExistEx(const std::string& filePath) const {
    // A folder of that name is not the file.
    std::error_code ec;
    return std::filesystem::is_regular_file(ABLoadPath() + filePath, ec);
}

const AssetBundleItem* AssetBundleManager::FindAssetBundleItem(const std::string& name) const {
    auto it = m_AssetBundleItemDic.find(Crc32::GetCrc32(name));
    return it == m_AssetBundleItemDic.end() ? nullptr : it->second.get();
}

}  // namespace keel::shell
