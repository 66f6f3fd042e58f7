#pragma once
// Temporary stand-ins for the bundle manager and the resource manager, so the boot routine can
// bring up the resource framework before those managers exist. Each keeps only the operation the
// start-up uses; the real managers replace this file.

#include "platform/engine/component.h"
#include "shell/base/singleton.h"

namespace keel::shell {

class AssetBundleManager : public Singleton<AssetBundleManager> {
public:
    // Stand-in: reads no configuration yet and reports success.
    bool LoadAssetBundleConfig();
};

class ResourceManager : public Singleton<ResourceManager> {
public:
    // Stand-in: remembers the host the loading routine will run on.
    void Init(engine::MonoBehaviour* mono);
    engine::Handle<engine::MonoBehaviour> m_Startmono;
};

}  // namespace keel::shell
