// Temporary stand-ins for the bundle and resource managers (see the header).
#include "shell/resource/resource_stand_ins.h"

namespace keel::shell {

bool AssetBundleManager::LoadAssetBundleConfig() { return true; }

void ResourceManager::Init(engine::MonoBehaviour* mono) { m_Startmono = mono; }

}  // namespace keel::shell
