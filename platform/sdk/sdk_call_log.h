#pragma once
// SdkCallLog: what the desktop SDK simulators were asked to do, in order, across all of them,
// so that a test or a script can check which SDK calls the game made and in which order.
//
//   SdkCallLog::Record("ads", "Init", {{"imei", "fake imei"}});
//   for (const SdkCall& c : SdkCallLog::All()) std::cout << c.sdk << "." << c.operation << "\n";
//
// Any thread (the crash reporter records from the thread that logged).

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace keel::sdk {

struct SdkCall {
    std::string sdk;              // "analytics", "crash", "ads", "channel"
    std::string operation;        // the simulator's operation ("Init", "Pay", ...)
    nlohmann::ordered_json args;  // its arguments by name (an object; empty when none)
};

class SdkCallLog {
public:
    static void Record(std::string sdk, std::string operation, nlohmann::ordered_json args = {});
    static std::vector<SdkCall> All();
    // "sdk.operation" of every call, in order (the short form tests compare).
    static std::vector<std::string> Names();
    static void Clear();
};

}  // namespace keel::sdk
