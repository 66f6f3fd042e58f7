#pragma once
// ChannelSdk: the distribution channel's SDK for account login, logout, role reports, payment
// and the exit prompt, as the game sees it. Requests return at once; the results come later to
// the one listener. The desktop build uses DesktopChannel (desktop_channel.h).
//
//   ChannelSdk::Current().SetListener(listener);
//   ChannelSdk::Current().Init();     // later: listener->InitSucceeded() or InitFailed(error)
//   ChannelSdk::Current().Login();    // later: LoggedIn(user), LoginFailed(error),
//   AccountSwitched(user)
//
// Main thread only; results arrive on the main thread. The SDK shares ownership of the
// listener; Current() owns the SDK object.

#include <memory>
#include <string>

namespace keel::sdk {

struct ChannelUser {
    std::string uid;
    std::string userName;
    std::string token;
};

struct ChannelError {
    int code = 0;
    std::string message;
    // "code <code>: <message>", the form log lines show.
    std::string Text() const { return "code " + std::to_string(code) + ": " + message; }
};

// The role record of role reports and payments; every field a text.
struct RoleInfo {
    std::string serverName, serverID, gameRoleName, gameRoleID, gameRoleBalance, vipLevel,
        gameRoleLevel, partyName, roleCreateTime, profession, gameRoleGender, gameRolePower,
        partyId, professionId, partyRoleId, partyRoleName, friendlist;
};

struct OrderInfo {
    std::string goodsID, goodsName, goodsDesc, quantifier, cpOrderID, callbackUrl, extrasParams;
    double price = 0;
    double amount = 0;
    int count = 0;
};

struct PayResult {
    std::string orderId;
    std::string cpOrderId;
    std::string extrasParams;
};

// The SDK's results. Every one does nothing unless overridden.
class ChannelListener {
public:
    virtual ~ChannelListener() = default;
    virtual void InitSucceeded() {}
    virtual void InitFailed(const ChannelError&) {}
    virtual void LoggedIn(const ChannelUser&) {}
    virtual void LoginFailed(const ChannelError&) {}
    virtual void AccountSwitched(const ChannelUser&) {}
    virtual void LoggedOut() {}
    virtual void Paid(const PayResult&) {}
    virtual void PayCancelled(const PayResult&) {}
    virtual void PayFailed(const PayResult&) {}
    virtual void ExitConfirmed() {}
    virtual void Succeeded(const std::string& /*what*/) {}
    virtual void Failed(const std::string& /*what*/) {}
    virtual void PrivacyAccepted() {}
    virtual void PrivacyRefused() {}
};

class ChannelSdk {
public:
    virtual ~ChannelSdk() = default;
    virtual void SetListener(std::shared_ptr<ChannelListener> listener) = 0;
    virtual void Init() = 0;
    virtual void Login() = 0;
    virtual void Logout() = 0;
    virtual void ReportRole(const RoleInfo& role) = 0;
    virtual void Pay(const OrderInfo& order, const RoleInfo& role) = 0;
    // Asks for the channel's exit prompt; ExitConfirmed follows when the player confirms.
    virtual void Exit() = 0;
    virtual bool HasExitDialog() = 0;
    // Ends the game the channel's way.
    virtual void EndGame() = 0;

    static ChannelSdk& Current();
    static void SetCurrent(std::unique_ptr<ChannelSdk> sdk);
};

}  // namespace keel::sdk
