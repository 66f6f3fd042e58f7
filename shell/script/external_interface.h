#pragma once
// ExternalInterface: the native bridge between the scripts and the running activity. Outward,
// scripts call activity methods by name with one text (CallMethod and CallReturnMethod wrap
// it in the script message envelope first); inward, messages for "OnSdkMessage" (from the
// activity, or from the shell's SDK listeners) go unchanged to the global Lua function
// "OnExternalMessage". Log lines mask secrets in what they show (secret_mask.h).
//
//   ExternalInterface::instance()->CallMethod("login", "");   // "OnGameMessage" gets the envelope
//   ExternalInterface::instance()->OnSdkMessage(ExternalInterface::Envelope("AdsCallBack",
//   R"({"code":"0"})"));
//
// Main thread only. The scene object owns the component; mInst is a handle to the one made by
// instance(). Activity failures throw native::ActivityError (a script error for scripts).

#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/component.h"

namespace keel::native {
class DesktopActivity;
}

namespace keel::shell {

class ExternalInterface : public engine::ScriptComponent {
public:
    inline static const std::string METHOD_NAME = "method_name";
    inline static const std::string METHOD_PARAMS = "method_params";
    inline static const std::string MESSAGE_METHOD_NAME = "OnGameMessage";
    inline static const std::string INTERFACE_METHOD_NAME = "CallNativeInterface";

    // The bridge on its own persistent scene object "ExternalInterface", made on first use.
    static ExternalInterface* instance();
    inline static engine::Handle<ExternalInterface> mInst;

    void CallMethod(const std::string& methodName, const std::string& param);
    std::optional<std::string> CallReturnMethod(const std::string& methodName,
                                                const std::string& param);
    void CallNativeMethod(const std::string& methodName, const std::string& param);
    // nullopt when the activity method returned null.
    std::optional<std::string> CallNativeReturnMethod(const std::string& methodName,
                                                      const std::string& param);
    // Logs the text and hands it to "OnExternalMessage" when a script host runs (dropped
    // otherwise). Throws LuaError when the script function fails.
    void OnSdkMessage(const std::string& jsonstr);

    // Messages from the activity: "OnSdkMessage" (a script error is logged and loses that
    // one message).
    bool ReceiveMessage(std::string_view method, const std::string& text) override;

    // The envelope {"method_name": methodName, "method_params": params} as compact JSON text,
    // every character outside ASCII escaped.
    static std::string Envelope(const std::string& methodName, const std::string& params);
    // A desktop activity offering the two methods the bridge calls ("OnGameMessage", and
    // "CallNativeInterface" returning null) and sending its messages to this bridge.
    static std::shared_ptr<native::DesktopActivity> MakeDesktopActivity();
};

}  // namespace keel::shell
