#pragma once
// QuickSdkListen: the channel SDK's listener. When created it registers itself with the SDK;
// each result then goes to the scripts through ExternalInterface.OnSdkMessage as
// {"method_name":"QuickSDKCallBack","method_params":"{\"operType\":...,\"state\":...}"}, with
// "token" and "uid" for login and account switch (empty texts for a failed login). A confirmed
// exit ends the game through the SDK; the SDK's other notifications are ignored.
//
//   bootObject->AddComponent<QuickSdkListen>();  // then UtilChannel::quickSDKOper("init", "", "")
//
// Main thread only. The SDK holds a listener that refers to this component by handle.

#include <string>

#include "platform/engine/component.h"

namespace keel::shell {

class QuickSdkListen : public engine::ScriptComponent {
public:
    void Awake() override;

    // Sends one result: the members in this order, then "token" and "uid" when withUser.
    static void SendResult(const std::string& operType, const std::string& state,
                           bool withUser = false, const std::string& token = "",
                           const std::string& uid = "");
};

}  // namespace keel::shell
