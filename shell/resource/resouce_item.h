#pragma once
// ResouceItem: one configured resource (key, asset name, holding bundle, dependency bundles) and
// the resource cache's entry for it (the loaded asset, its instance id, holders, last use).
//
//   ResouceItem* item = AssetBundleManager::Instance().FindResourceItme(Crc32::GetCrc32(path));
//   if (item && item->m_Obj) ... item->SetRefCount(item->RefCount() + 1);
//
// The bundle manager makes one record per configured key at start-up and owns it for the run;
// the resource manager borrows it as its cache entry. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/asset.h"
#include "platform/engine/asset_bundle.h"

namespace keel::shell {

class ResouceItem {
public:
    uint32_t m_Crc = 0;                            // resource key
    std::string m_AssetName;                       // asset name inside the bundle
    std::string m_ABName;                          // file name of the holding bundle
    std::vector<std::string> m_DependAssetBundle;  // bundles opened alongside it
    engine::Handle<engine::AssetBundle> m_AssetBundle;  // set each time its bundles are opened

    // Cache fields.
    engine::Handle<engine::Asset> m_Obj;  // the loaded asset
    int32_t m_Guid = 0;                   // instance id of m_Obj
    float m_LastUseTime = 0;              // seconds since start-up at the last take or store
    bool m_Clear = true;                  // whether a general cache clear may drop the entry

    int RefCount() const { return m_RefCount; }
    // Stores the count; a negative value is stored too and logged as an error.
    void SetRefCount(int value);

private:
    int m_RefCount = 0;
};

}  // namespace keel::shell
