// Temporary stand-ins reached by the start-up routine (see the header).
#include "shell/boot/boot_stand_ins.h"

#include "shell/base/persistent_instance.h"

namespace keel::shell {

std::vector<std::string>& BootTrace() {
    static std::vector<std::string> trace;
    return trace;
}

CsjAdManager* CsjAdManager::instance() {
    if (!mInst) mInst = CreatePersistentInstance<CsjAdManager>("CsjAdManager");
    return mInst.Get();
}

void InitAnalytics(const std::string& appId, const std::string&, const std::string&) {
    BootTrace().push_back("Analytics.Init " + appId);
}

}  // namespace keel::shell
