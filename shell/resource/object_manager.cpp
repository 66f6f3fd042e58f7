// ObjectManager: the process-wide object manager and the class-pool registry it holds.
#include "shell/resource/object_manager.h"

namespace keel::shell {

ClassPoolRegistry& ClassPoolRegistry::Shared() {
    return ObjectManager::Instance().m_ClassPoolDic;
}

}  // namespace keel::shell
