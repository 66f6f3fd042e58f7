#pragma once
// Activity: the running application activity as the game sees it. Calls go out by method name
// with one text argument, with or without a text result; messages come back in by naming a
// scene object and a method (SendToSceneObject), delivered on the main thread.
//
//   if (auto activity = native::CurrentActivity()) activity->Call("OnGameMessage", envelope);
//   native::SendToSceneObject("ExternalInterface", "OnSdkMessage", text);   // any thread
//
// The desktop build runs a DesktopActivity (desktop_activity.h); a device build puts its own
// implementation behind the same interface. Calls: main thread. CurrentActivity and
// SetCurrentActivity: any thread; the caller shares ownership of the activity it gets.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace keel::native {

// A failure on the activity's side: no such method, or the method failed.
class ActivityError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Activity {
public:
    virtual ~Activity() = default;
    // Calls method with text; throws ActivityError.
    virtual void Call(const std::string& method, const std::string& text) = 0;
    // Calls method with text for its text result (nullopt: the method returned null); throws
    // ActivityError.
    virtual std::optional<std::string> CallForText(const std::string& method,
                                                   const std::string& text) = 0;
};

// The running activity, looked up afresh by each caller; nullptr when none is running.
std::shared_ptr<Activity> CurrentActivity();
void SetCurrentActivity(std::shared_ptr<Activity> activity);

// Delivers text to method of the active scene object named objectName during the next frame,
// on the main thread. Any thread. Without a running engine the message is dropped with a warning.
void SendToSceneObject(std::string objectName, std::string method, std::string text);

}  // namespace keel::native
