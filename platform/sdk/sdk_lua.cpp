// Sdk.CallLog and Sdk.Desktop*: the simulators from Lua.
#include "platform/sdk/sdk_lua.h"

#include <stdexcept>

#include "platform/luahost/luahost.h"
#include "platform/sdk/desktop_ads.h"
#include "platform/sdk/desktop_channel.h"
#include "platform/sdk/sdk_call_log.h"

namespace keel::sdk {
namespace {

using namespace keel::luahost;

// The SDK in use as its desktop simulator, or a Lua error naming what.
template <class Desktop, class Interface>
Desktop& Simulator(Interface& current, const char* what) {
    // Casting the pointer gives null on a mismatch, where a reference cast would throw
    // std::bad_cast without saying which SDK is meant.
    auto* desktop = dynamic_cast<Desktop*>(&current);
    if (!desktop)
        throw std::runtime_error(std::string("the ") + what +
                                 " SDK in use is not the desktop simulator");
    return *desktop;
}

// The outcome named by the text at index 1, or a Lua error listing the names.
template <class T>
T Outcome(lua_State* L, std::optional<T> (*parse)(std::string_view), const char* names) {
    std::string_view text = Check<std::string_view>(L, 1);
    // The parser returns an empty optional for an unknown name; T is deduced from the parser
    // passed in, so each caller gets its own enum type.
    std::optional<T> outcome = parse(text);
    if (!outcome)
        throw std::runtime_error("unknown outcome \"" + std::string(text) + "\" (one of " + names +
                                 ")");
    return *outcome;
}

// Sdk.CallLog.All() -> {{sdk=, operation=, args=JSON text}, ...}
int CallLog_All(lua_State* L) {
    // Works on a copy, so the log's lock is not held while Lua tables are built.
    std::vector<SdkCall> calls = SdkCallLog::All();
    // The size only reserves room for the list; an empty log gives an empty table, not nil.
    lua_createtable(L, static_cast<int>(calls.size()), 0);
    for (size_t i = 0; i < calls.size(); ++i) {
        // The row now lies on top of the list. Each value pushed below goes above the row, which
        // is why the row is at -2 for lua_setfield, and setting the field pops the value again.
        lua_createtable(L, 0, 3);
        Push(L, calls[i].sdk);
        lua_setfield(L, -2, "sdk");
        Push(L, calls[i].operation);
        lua_setfield(L, -2, "operation");
        // The arguments cross over as JSON text, so nested values need no conversion to tables
        // here.
        Push(L, calls[i].args.dump());
        lua_setfield(L, -2, "args");
        // Pops the row and leaves the list on top for the next round. Lua lists count from 1, so
        // call 0 goes to index 1.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

int CallLog_Clear(lua_State*) {
    SdkCallLog::Clear();
    return 0;
}

int DesktopAds_SetLoad(lua_State* L) {
    // The name is parsed before the SDK is looked up, so an unknown name is reported first,
    // whichever SDK is in use, and changes nothing.
    AdLoadOutcome outcome = Outcome(L, &ParseAdLoadOutcome, "ok, failed");
    Simulator<DesktopAds>(AdSdk::Current(), "ad").SetLoadOutcome(outcome);
    return 0;
}

int DesktopAds_SetShow(lua_State* L) {
    AdShowOutcome outcome = Outcome(L, &ParseAdShowOutcome, "complete, skip, error");
    Simulator<DesktopAds>(AdSdk::Current(), "ad").SetShowOutcome(outcome);
    return 0;
}

// Looks the SDK up on each call and keeps no reference, so the setters below act on whatever
// ChannelSdk::Current() returns at that moment.
DesktopChannel& Channel() {
    return Simulator<DesktopChannel>(ChannelSdk::Current(), "channel");
}

int DesktopChannel_SetInit(lua_State* L) {
    ChannelInitOutcome outcome = Outcome(L, &ParseChannelInitOutcome, "ok, failed");
    Channel().SetInitOutcome(outcome);
    return 0;
}

int DesktopChannel_SetLogin(lua_State* L) {
    ChannelLoginOutcome outcome = Outcome(L, &ParseChannelLoginOutcome, "ok, failed, switched");
    Channel().SetLoginOutcome(outcome);
    return 0;
}

int DesktopChannel_SetPay(lua_State* L) {
    ChannelPayOutcome outcome = Outcome(L, &ParseChannelPayOutcome, "ok, cancelled, failed");
    Channel().SetPayOutcome(outcome);
    return 0;
}

int DesktopChannel_SetExitDialog(lua_State* L) {
    // A plain boolean, so it needs no list of outcome names.
    const bool has = Check<bool>(L, 1);
    Channel().SetExitDialog(has);
    return 0;
}

int DesktopChannel_SwitchAccount(lua_State*) {
    Channel().SwitchAccount();
    return 0;
}

// The C++ functions are named after both macro arguments, joined by an underscore; a new function
// needs an entry here to be registered.
constexpr Member CALL_LOG[] = {KEEL_LUA_FUNCTION(CallLog, All), KEEL_LUA_FUNCTION(CallLog, Clear)};
constexpr Member DESKTOP_ADS[] = {KEEL_LUA_FUNCTION(DesktopAds, SetLoad),
                                  KEEL_LUA_FUNCTION(DesktopAds, SetShow)};
constexpr Member DESKTOP_CHANNEL[] = {
    KEEL_LUA_FUNCTION(DesktopChannel, SetInit), KEEL_LUA_FUNCTION(DesktopChannel, SetLogin),
    KEEL_LUA_FUNCTION(DesktopChannel, SetPay), KEEL_LUA_FUNCTION(DesktopChannel, SetExitDialog),
    KEEL_LUA_FUNCTION(DesktopChannel, SwitchAccount)};

}  // namespace

void RegisterSdkLua(lua_State* L) {
    // Each path is the table that scripts go through, so renaming one breaks the scripts that call
    // it.
    RegisterFunctions(L, "Sdk.CallLog", CALL_LOG);
    RegisterFunctions(L, "Sdk.DesktopAds", DESKTOP_ADS);
    RegisterFunctions(L, "Sdk.DesktopChannel", DESKTOP_CHANNEL);
}

}  // namespace keel::sdk
