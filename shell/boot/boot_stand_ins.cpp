// Temporary stand-ins reached by the start-up routine (see the header).
#include "shell/boot/boot_stand_ins.h"

#include "shell/base/persistent_instance.h"

namespace keel::shell {

CsjAdManager* CsjAdManager::instance() {
    if (!mInst) mInst = CreatePersistentInstance<CsjAdManager>("CsjAdManager");
    return mInst.Get();
}

}  // namespace keel::shell
