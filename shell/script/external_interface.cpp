// ExternalInterface: envelopes out to the activity, messages in to the scripts.
#include "shell/script/external_interface.h"

#include <nlohmann/json.hpp>

#include "platform/engine/log.h"
#include "platform/native/desktop_activity.h"
#include "shell/base/persistent_instance.h"
#include "shell/script/lua_client.h"
#include "shell/script/secret_mask.h"

namespace keel::shell {

using engine::Log;

namespace {

// The activity is looked up anew for each call instead of being cached, so a replaced activity is
// used from the next call on. The returned shared pointer keeps it alive until the caller's
// expression ends.
std::shared_ptr<native::Activity> RunningActivity() {
    std::shared_ptr<native::Activity> activity = native::CurrentActivity();
    if (!activity) throw native::ActivityError("no activity is running");
    return activity;
}

}  // namespace

ExternalInterface* ExternalInterface::instance() {
    // An empty handle means that the bridge was not made yet or that its object is gone; in both
    // cases a new one is made, so callers should ask here again rather than keep the pointer.
    if (!mInst) mInst = CreatePersistentInstance<ExternalInterface>("ExternalInterface");
    return mInst.Get();
}

// The parameters go in as one JSON string, even when they are JSON themselves, so the receiver has
// to parse twice: ("login", "{}") gives {"method_name":"login","method_params":"{}"}. The ordered
// type keeps the method name first.
std::string ExternalInterface::Envelope(const std::string& methodName, const std::string& params) {
    nlohmann::ordered_json j;
    j[METHOD_NAME] = methodName;
    j[METHOD_PARAMS] = params;
    // An indent of -1 keeps the text on one line, and true asks for the ASCII escapes. The replace
    // handler turns invalid UTF-8 into the replacement character; the default handler would throw
    // on such script text.
    return j.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
}

void ExternalInterface::CallMethod(const std::string& methodName, const std::string& param) {
    // A wrapped call is logged twice, here with the bare parameter and in CallNativeMethod with
    // the envelope, and each line has to mask its own text.
    Log::Info("ExternalInterface methodName: " + methodName + " param: " + MaskSecrets(param));
    CallNativeMethod(MESSAGE_METHOD_NAME, Envelope(methodName, param));
}

std::optional<std::string> ExternalInterface::CallReturnMethod(const std::string& methodName,
                                                               const std::string& param) {
    Log::Info("CallNativeReturnMethod methodName: " + methodName + " param: " + MaskSecrets(param));
    return CallNativeReturnMethod(INTERFACE_METHOD_NAME, Envelope(methodName, param));
}

void ExternalInterface::CallNativeMethod(const std::string& methodName, const std::string& param) {
    Log::Info("ExtraInterfaceAndroidImpl CallNativeMethod methodName: " + methodName +
              " param: " + MaskSecrets(param));
    // The log line comes first, so a call that fails because no activity is running still leaves a
    // trace.
    RunningActivity()->Call(methodName, param);
}

std::optional<std::string> ExternalInterface::CallNativeReturnMethod(const std::string& methodName,
                                                                     const std::string& param) {
    Log::Info("ExtraInterfaceAndroidImpl CallNativeReturnMethod methodName: " + methodName +
              " param: " + MaskSecrets(param));
    return RunningActivity()->CallForText(methodName, param);
}

void ExternalInterface::OnSdkMessage(const std::string& jsonstr) {
    // Logging before the host check keeps dropped messages visible in the log.
    Log::Info("ExternalInterface---OnSdkMessage: " + MaskSecrets(jsonstr));
    if (!LuaClient::GetMainState()) return;  // no scripts yet: the message is lost
    const luahost::LuaValue args[] = {luahost::LuaValue(jsonstr)};
    LuaClient::CallLuaFunc("OnExternalMessage", args);
}

// The result tells whether the name was recognised, not whether the script succeeded: a message
// whose Lua handler failed still returns true. Only LuaError is caught; other exceptions pass to
// the caller.
bool ExternalInterface::ReceiveMessage(std::string_view method, const std::string& text) {
    if (method != "OnSdkMessage") return false;
    try {
        OnSdkMessage(text);
    } catch (const luahost::LuaError& e) {
        luahost::ReportLuaError(e);
    }
    return true;
}

std::shared_ptr<native::DesktopActivity> ExternalInterface::MakeDesktopActivity() {
    // The first name is the one instance() gives its scene object and the second is the one
    // ReceiveMessage accepts; if either differs, desktop messages no longer arrive. The activity
    // is only built here, and making it the current one is left to the caller.
    auto activity = std::make_shared<native::DesktopActivity>("ExternalInterface", "OnSdkMessage");
    activity->SetAnswer(MESSAGE_METHOD_NAME, {});
    activity->SetAnswer(INTERFACE_METHOD_NAME, {});
    return activity;
}

}  // namespace keel::shell
