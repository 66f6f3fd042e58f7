// QuickSdkListen: channel results to the scripts.
#include "shell/services/quick_sdk_listen.h"

#include <nlohmann/json.hpp>

#include "platform/engine/log.h"
#include "platform/luahost/lua_error.h"
#include "platform/sdk/channel.h"
#include "shell/script/external_interface.h"

namespace keel::shell {

using engine::Log;

namespace {

// Turns the channel SDK's callbacks into operType and state pairs for the scripts. Awake registers
// the listener, whose callbacks pass their result to SendResult, which builds the JSON and hands
// it to ExternalInterface; a confirmed exit goes back to the SDK instead. Each callback tests the
// owner handle first, so a report that comes after the component is gone is dropped.
class Listener : public sdk::ChannelListener {
public:
    explicit Listener(QuickSdkListen* owner) : m_owner(owner) {}
    void InitSucceeded() override {
        if (!m_owner) return;
        Log::Info("==================onInitSuccess===============");
        QuickSdkListen::SendResult("init", "1");
    }
    // The error text goes to the log only; the scripts see state "-1".
    void InitFailed(const sdk::ChannelError& error) override {
        if (!m_owner) return;
        Log::Info("==================onInitFailed===============" + error.Text());
        QuickSdkListen::SendResult("init", "-1");
    }
    void LoggedIn(const sdk::ChannelUser& user) override {
        if (!m_owner) return;
        Log::Info("==================onLoginSuccess===============");
        QuickSdkListen::SendResult("login", "1", true, user.token, user.uid);
    }
    void LoginFailed(const sdk::ChannelError&) override {
        if (!m_owner) return;
        Log::Info("==================onLoginFailed===============");
        // withUser is true although there is no user, so "token" and "uid" are present as empty
        // texts and scripts can read the same members as after a success. A failed login is "0",
        // unlike the "-1" of a failed init.
        QuickSdkListen::SendResult("login", "0", true);
    }
    void AccountSwitched(const sdk::ChannelUser& user) override {
        if (!m_owner) return;
        Log::Info("==================onSwitchAccountSuccess===============");
        QuickSdkListen::SendResult("switchAccount", "1", true, user.token, user.uid);
    }
    void LoggedOut() override {
        if (m_owner) QuickSdkListen::SendResult("logout", "1");
    }
    // The three payment callbacks differ only in state: 1 paid, 2 cancelled, 3 failed. The
    // PayResult is not passed on, so the scripts have to know themselves which order was pending.
    void Paid(const sdk::PayResult&) override {
        if (m_owner) QuickSdkListen::SendResult("pay", "1");
    }
    void PayCancelled(const sdk::PayResult&) override {
        if (m_owner) QuickSdkListen::SendResult("pay", "2");
    }
    void PayFailed(const sdk::PayResult&) override {
        if (m_owner) QuickSdkListen::SendResult("pay", "3");
    }
    void ExitConfirmed() override {
        if (m_owner) sdk::ChannelSdk::Current().EndGame();
    }

private:
    engine::Handle<QuickSdkListen> m_owner;
};

}  // namespace

void QuickSdkListen::Awake() {
    sdk::ChannelSdk::Current().SetListener(std::make_shared<Listener>(this));
}

void QuickSdkListen::SendResult(const std::string& operType, const std::string& state,
                                bool withUser, const std::string& token, const std::string& uid) {
    // ordered_json writes members in the order they are added, so a logout gives
    // {"operType":"logout","state":"1"}.
    nlohmann::ordered_json inner = {{"operType", operType}, {"state", state}};
    if (withUser) {
        inner["token"] = token;
        inner["uid"] = uid;
    }
    const std::string params =
        inner.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
    // A failing script handler is reported here, so its error does not travel back into the SDK
    // callback that led to this call.
    try {
        ExternalInterface::instance()->OnSdkMessage(
            ExternalInterface::Envelope("QuickSDKCallBack", params));
    } catch (const luahost::LuaError& e) {
        luahost::ReportLuaError(e);
    }
}

}  // namespace keel::shell
