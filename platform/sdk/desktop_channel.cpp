// DesktopChannel: results on the main thread with the chosen outcomes.
#include "platform/sdk/desktop_channel.h"

#include "platform/engine/application.h"
#include "platform/sdk/current_sdk.h"
#include "platform/sdk/main_thread_later.h"
#include "platform/sdk/sdk_call_log.h"

namespace keel::sdk {
namespace {

using Json = nlohmann::ordered_json;

// Simulates a distribution channel: calls are recorded in the SDK call log, and those with a
// result choose a listener method by the preset outcome and hand it to Answer, which queues it
// with MainThreadLater. Listener and outcome are both taken at the time of the call, so changing
// either leaves queued answers as they were. Init and Login are linked by m_initRefused: a refused
// Init makes logins fail until an Init succeeds, while a Login with no Init before it is allowed.
// The JSON helpers shape roles and orders for the call log.
Json RoleJson(const RoleInfo& r) {
    return {{"serverName", r.serverName},
            {"serverID", r.serverID},
            {"gameRoleName", r.gameRoleName},
            {"gameRoleID", r.gameRoleID},
            {"gameRoleBalance", r.gameRoleBalance},
            {"vipLevel", r.vipLevel},
            {"gameRoleLevel", r.gameRoleLevel},
            {"partyName", r.partyName},
            {"roleCreateTime", r.roleCreateTime},
            {"profession", r.profession},
            {"gameRoleGender", r.gameRoleGender},
            {"gameRolePower", r.gameRolePower},
            {"partyId", r.partyId},
            {"professionId", r.professionId},
            {"partyRoleId", r.partyRoleId},
            {"partyRoleName", r.partyRoleName},
            {"friendlist", r.friendlist}};
}

// Price, amount and count stay JSON numbers, unlike the role record, whose fields are all texts.
Json OrderJson(const OrderInfo& o) {
    return {{"goodsID", o.goodsID},
            {"goodsName", o.goodsName},
            {"goodsDesc", o.goodsDesc},
            {"quantifier", o.quantifier},
            {"cpOrderID", o.cpOrderID},
            {"callbackUrl", o.callbackUrl},
            {"extrasParams", o.extrasParams},
            {"price", o.price},
            {"amount", o.amount},
            {"count", o.count}};
}

// Runs the result on the listener later, when one is set.
void Answer(const std::shared_ptr<ChannelListener>& listener,
            std::function<void(ChannelListener&)> result) {
    // Without a listener the result is dropped, not kept for one set later, so SetListener belongs
    // before the requests.
    if (!listener) return;
    // The captured pointer keeps the listener alive until the answer has run. A listener replaced
    // in the meantime still gets the answers to requests made while it was set.
    MainThreadLater([listener, result = std::move(result)] { result(*listener); });
}

}  // namespace

std::optional<ChannelInitOutcome> ParseChannelInitOutcome(std::string_view text) {
    if (text == "ok") return ChannelInitOutcome::Ok;
    if (text == "failed") return ChannelInitOutcome::Failed;
    return std::nullopt;
}

// Exact, case-sensitive match; nullopt leaves the caller to decide what an unknown setting means.
std::optional<ChannelLoginOutcome> ParseChannelLoginOutcome(std::string_view text) {
    if (text == "ok") return ChannelLoginOutcome::Ok;
    if (text == "failed") return ChannelLoginOutcome::Failed;
    if (text == "switched") return ChannelLoginOutcome::Switched;
    return std::nullopt;
}

std::optional<ChannelPayOutcome> ParseChannelPayOutcome(std::string_view text) {
    if (text == "ok") return ChannelPayOutcome::Ok;
    if (text == "cancelled") return ChannelPayOutcome::Cancelled;
    if (text == "failed") return ChannelPayOutcome::Failed;
    return std::nullopt;
}

void DesktopChannel::SetListener(std::shared_ptr<ChannelListener> listener) {
    SdkCallLog::Record("channel", "SetListener");
    // A null pointer is accepted and turns the answers off, as Answer then queues nothing.
    m_listener = std::move(listener);
}

void DesktopChannel::Init() {
    SdkCallLog::Record("channel", "Init");
    // Set anew by each Init and at the call itself, so a Login made before InitFailed has been
    // delivered is refused as well.
    m_initRefused = m_init == ChannelInitOutcome::Failed;
    if (m_init == ChannelInitOutcome::Ok)
        Answer(m_listener, [](ChannelListener& l) { l.InitSucceeded(); });
    else
        Answer(m_listener, [](ChannelListener& l) {
            l.InitFailed({-1, "init refused (desktop simulator)"});
        });
}

// The uid and name stay the same and only the token changes: the first call gives
// "desktop-token-1", the second "desktop-token-2". An account switch therefore shows the same uid
// with a new token.
ChannelUser DesktopChannel::NextUser() {
    ++m_logins;
    return {"desktop-uid-1", "desktop player", "desktop-token-" + std::to_string(m_logins)};
}

void DesktopChannel::Login() {
    SdkCallLog::Record("channel", "Login");
    // Tested before the login outcome, so a refused login answers with code -3 even when the
    // outcome is Ok, and does not advance the token count.
    if (m_initRefused) {
        Answer(m_listener, [](ChannelListener& l) {
            l.LoginFailed({-3, "the SDK is not initialised (desktop simulator)"});
        });
        return;
    }
    switch (m_login) {
        case ChannelLoginOutcome::Ok:
            // NextUser runs while the lambda is being built, not when it is called, so tokens are
            // numbered in the order of the requests. The count goes up even when no listener is
            // set.
            Answer(m_listener, [user = NextUser()](ChannelListener& l) { l.LoggedIn(user); });
            break;
        case ChannelLoginOutcome::Failed:
            Answer(m_listener, [](ChannelListener& l) {
                l.LoginFailed({-2, "login cancelled (desktop simulator)"});
            });
            break;
        case ChannelLoginOutcome::Switched:
            Answer(m_listener,
                   [user = NextUser()](ChannelListener& l) { l.AccountSwitched(user); });
            break;
    }
}

void DesktopChannel::SwitchAccount() {
    SdkCallLog::Record("channel", "SwitchAccount");
    // Looks at neither m_initRefused nor an earlier login, so a switch can be reported at any
    // moment.
    Answer(m_listener, [user = NextUser()](ChannelListener& l) { l.AccountSwitched(user); });
}

void DesktopChannel::Logout() {
    SdkCallLog::Record("channel", "Logout");
    Answer(m_listener, [](ChannelListener& l) { l.LoggedOut(); });
}

void DesktopChannel::ReportRole(const RoleInfo& role) {
    // Recorded only; the listener gets no answer to a role report.
    SdkCallLog::Record("channel", "ReportRole", RoleJson(role));
}

void DesktopChannel::Pay(const OrderInfo& order, const RoleInfo& role) {
    SdkCallLog::Record("channel", "Pay", {{"order", OrderJson(order)}, {"role", RoleJson(role)}});
    // Built once for all three outcomes, so a cancelled or failed payment also carries an order
    // id. The cpOrderID "A7" gives "desktop-order-A7", and the caller's own id and extras come
    // back unchanged for matching.
    const PayResult result{"desktop-order-" + order.cpOrderID, order.cpOrderID, order.extrasParams};
    switch (m_pay) {
        case ChannelPayOutcome::Ok:
            Answer(m_listener, [result](ChannelListener& l) { l.Paid(result); });
            break;
        case ChannelPayOutcome::Cancelled:
            Answer(m_listener, [result](ChannelListener& l) { l.PayCancelled(result); });
            break;
        case ChannelPayOutcome::Failed:
            Answer(m_listener, [result](ChannelListener& l) { l.PayFailed(result); });
            break;
    }
}

void DesktopChannel::Exit() {
    SdkCallLog::Record("channel", "Exit");
    // Confirms without asking and without looking at m_exitDialog, which affects only what
    // HasExitDialog returns.
    Answer(m_listener, [](ChannelListener& l) { l.ExitConfirmed(); });
}

bool DesktopChannel::HasExitDialog() {
    SdkCallLog::Record("channel", "HasExitDialog");
    return m_exitDialog;
}

void DesktopChannel::EndGame() {
    SdkCallLog::Record("channel", "EndGame");
    // Quits directly; unlike Exit, it sends the listener nothing.
    engine::Application::Quit();
}

ChannelSdk& ChannelSdk::Current() {
    return CurrentSdk<ChannelSdk, DesktopChannel>::Get();
}

void ChannelSdk::SetCurrent(std::unique_ptr<ChannelSdk> sdk) {
    // The replaced SDK object is destroyed here, so a reference kept from Current() must not be
    // used afterwards. A new DesktopChannel starts with no listener and with default outcomes.
    CurrentSdk<ChannelSdk, DesktopChannel>::Set(std::move(sdk));
}

}  // namespace keel::sdk
