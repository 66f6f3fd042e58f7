#pragma once
// Temporary stand-ins for the parts the start-up routine reaches that are not built yet: the
// networking components, the SDK wrappers and the script host. Each has the name and operation the
// routine uses and only records that it was reached (BootTrace), so the start-up order can be
// checked. The real parts replace these one by one.

#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace keel::shell {

// The stand-ins reached so far, in order ("NetworkManager", "CsjAdManager.Init", ...).
std::vector<std::string>& BootTrace();

struct HttpUtil : engine::ScriptComponent {
    inline static engine::Handle<HttpUtil> Instance;  // empty once the component is gone
    void Awake() override {
        Instance = this;
        BootTrace().push_back("HttpUtil");
    }
};

struct QuickSdkListen : engine::ScriptComponent {
    void Awake() override { BootTrace().push_back("QuickSdkListen"); }
};

struct BuglySDK : engine::ScriptComponent {
    void Awake() override { BootTrace().push_back("BuglySDK"); }
    void Start() override { BootTrace().push_back("BuglySDK.Start"); }
};

struct ExternalInterface : engine::ScriptComponent {
    void Awake() override { BootTrace().push_back("ExternalInterface"); }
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
