// SdkCallLog: one process-wide list behind a lock.
#include "platform/sdk/sdk_call_log.h"

#include <mutex>

namespace keel::sdk {
namespace {

// Appends each call to one list under a lock, and readers get copies, so they can walk the result
// while other threads go on recording.
std::mutex g_lock;
std::vector<SdkCall> g_calls;

}  // namespace

void SdkCallLog::Record(std::string sdk, std::string operation, nlohmann::ordered_json args) {
    // Omitted arguments arrive as null; storing an object makes them dump as "{}" and not "null".
    if (args.is_null()) args = nlohmann::ordered_json::object();
    std::lock_guard lock(g_lock);
    g_calls.push_back({std::move(sdk), std::move(operation), std::move(args)});
}

std::vector<SdkCall> SdkCallLog::All() {
    std::lock_guard lock(g_lock);
    return g_calls;
}

std::vector<std::string> SdkCallLog::Names() {
    std::lock_guard lock(g_lock);
    std::vector<std::string> names;
    for (const SdkCall& c : g_calls) names.push_back(c.sdk + "." + c.operation);
    return names;
}

void SdkCallLog::Clear() {
    std::lock_guard lock(g_lock);
    g_calls.clear();
}

}  // namespace keel::sdk
