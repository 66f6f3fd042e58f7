#pragma once
// Temporary stand-ins for the parts the start-up routine reaches that are not built yet: the
// channel SDK wrappers. Each has the name and operation the routine uses and
// only records in the SDK call log the call the real part makes, so the start-up order can be
// checked. The real parts replace these one by one.

#include <string>

#include "platform/engine/component.h"
#include "platform/sdk/sdk_call_log.h"

namespace keel::shell {

struct QuickSdkListen : engine::ScriptComponent {
    void Awake() override { sdk::SdkCallLog::Record("channel", "SetListener"); }
};

struct Util {
    static void quickSDKOper(const std::string& oper, const std::string& a, const std::string& b) {
        if (oper == "init" && a.empty() && b.empty()) sdk::SdkCallLog::Record("channel", "Init");
    }
};

}  // namespace keel::shell
