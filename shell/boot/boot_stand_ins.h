#pragma once
// Temporary stand-ins for the parts the start-up routine reaches that are not built yet: the SDK
// wrappers. Each has the name and operation the routine uses and only records that it was reached (BootTrace), so the start-up order can be
// checked. The real parts replace these one by one.

#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace keel::shell {

// The stand-ins reached so far, in order ("BuglySDK", "CsjAdManager.Init", ...).
std::vector<std::string>& BootTrace();

struct QuickSdkListen : engine::ScriptComponent {
    void Awake() override { BootTrace().push_back("QuickSdkListen"); }
};

struct BuglySDK : engine::ScriptComponent {
    void Awake() override { BootTrace().push_back("BuglySDK"); }
    void Start() override { BootTrace().push_back("BuglySDK.Start"); }
};

struct CsjAdManager : engine::ScriptComponent {
    static CsjAdManager* instance();
    void Init() { BootTrace().push_back("CsjAdManager.Init"); }

private:
    inline static engine::Handle<CsjAdManager> mInst;
};

struct Util {
    static void quickSDKOper(const std::string& oper, const std::string& a, const std::string& b) {
        BootTrace().push_back("Util.quickSDKOper " + oper + (a.empty() && b.empty() ? "" : " ..."));
    }
};

// Initialises the analytics SDK with the application identifier, a channel ID and a custom text.
void InitAnalytics(const std::string& appId, const std::string& channelId, const std::string& custom);

}  // namespace keel::shell
