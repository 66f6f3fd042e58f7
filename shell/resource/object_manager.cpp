// ObjectManager: the process-wide object manager and the class-pool registry it holds.
#include "shell/resource/object_manager.h"

namespace keel::shell {

ClassPoolRegistry& ClassPoolRegistry::Shared() {
    return ObjectManager::Instance().m_ClassPoolDic;
}

}  // namespace keel::shell

namespace keel::shell {

void ObjectManager::Init(engine::Transform* recycleTrs, engine::Transform* sceneTrs) {
    RecyclePoolTrs = recycleTrs;
    SceneTrs = sceneTrs;
}

}  // namespace keel::shell
