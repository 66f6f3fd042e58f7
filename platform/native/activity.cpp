// The current activity and the message path into scene objects.
#include "platform/native/activity.h"

#include <mutex>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace keel::native {
namespace {

std::mutex g_lock;
std::shared_ptr<Activity> g_current;

}  // namespace

std::shared_ptr<Activity> CurrentActivity() {
    std::lock_guard lock(g_lock);
    return g_current;
}

void SetCurrentActivity(std::shared_ptr<Activity> activity) {
    std::lock_guard lock(g_lock);
    g_current = std::move(activity);
}

void SendToSceneObject(std::string objectName, std::string method, std::string text) {
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) {
        engine::Log::Warning("Activity message " + method + " to " + objectName +
                             " dropped: no engine is running");
        return;
    }
    engine->SendMessage(std::move(objectName), std::move(method), std::move(text));
}

}  // namespace keel::native
