#pragma once
// DesktopChannel: the channel SDK of desktop runs. It answers like a device SDK, later on the
// main thread, with the outcomes chosen beforehand (package settings or Lua):
//   init   Ok | Failed                       login  Ok | Failed | Switched (the account switches)
//   pay    Ok | Cancelled | Failed           exit   confirmed at once; EndGame quits the
//   application
// A logged-in user is uid "desktop-uid-1" with the token "desktop-token-<n>" (n counts logins).
// SwitchAccount reports a switch on demand, as a player doing it in the channel's own screens.
// After a refused Init every Login fails, as a device SDK's does, until an Init succeeds.
// Every call is recorded in the SDK call log ("channel").
//
//   auto& channel = dynamic_cast<DesktopChannel&>(ChannelSdk::Current());
//   channel.SetPayOutcome(ChannelPayOutcome::Cancelled);
//
// Main thread only.

#include <memory>
#include <optional>
#include <string_view>

#include "platform/sdk/channel.h"

namespace keel::sdk {

enum class ChannelInitOutcome { Ok, Failed };
enum class ChannelLoginOutcome { Ok, Failed, Switched };
enum class ChannelPayOutcome { Ok, Cancelled, Failed };

// "ok", "failed"; "ok", "failed", "switched"; "ok", "cancelled", "failed"; nullopt otherwise.
std::optional<ChannelInitOutcome> ParseChannelInitOutcome(std::string_view text);
std::optional<ChannelLoginOutcome> ParseChannelLoginOutcome(std::string_view text);
std::optional<ChannelPayOutcome> ParseChannelPayOutcome(std::string_view text);

class DesktopChannel : public ChannelSdk {
public:
    void SetListener(std::shared_ptr<ChannelListener> listener) override;
    void Init() override;
    void Login() override;
    void Logout() override;
    void ReportRole(const RoleInfo& role) override;
    void Pay(const OrderInfo& order, const RoleInfo& role) override;
    void Exit() override;
    bool HasExitDialog() override;
    void EndGame() override;

    void SwitchAccount();
    void SetInitOutcome(ChannelInitOutcome o) { m_init = o; }
    void SetLoginOutcome(ChannelLoginOutcome o) { m_login = o; }
    void SetPayOutcome(ChannelPayOutcome o) { m_pay = o; }
    void SetExitDialog(bool has) { m_exitDialog = has; }

private:
    ChannelUser NextUser();

    std::shared_ptr<ChannelListener> m_listener;
    ChannelInitOutcome m_init = ChannelInitOutcome::Ok;
    ChannelLoginOutcome m_login = ChannelLoginOutcome::Ok;
    ChannelPayOutcome m_pay = ChannelPayOutcome::Ok;
    bool m_exitDialog = false;
    bool m_initRefused = false;  // the last Init was refused
    int m_logins = 0;
};

}  // namespace keel::sdk
