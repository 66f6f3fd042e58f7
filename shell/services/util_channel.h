#pragma once
// The channel-SDK entry points of `Util`: quickSDKOper turns a script request into the channel
// SDK call ("init", "login", "logout", "updateRole" / "createRole" / "enterGame" with a role
// JSON, "pay" with an order JSON and a role JSON, "exit"; anything else only logs), and
// checkIsHaveExitDialog asks the SDK whether the channel has its own exit prompt.
//
//   UtilChannel::quickSDKOper("pay", R"({"price": 6.0, "count": 1})", "{}");
//
// Main thread only. A role or order text that is not a JSON object of the documented member
// kinds, or a missing one, throws std::runtime_error (a script error) before any SDK call.

#include <optional>
#include <string>

namespace keel::shell {

struct UtilChannel {
    static void quickSDKOper(const std::string& operType, const std::optional<std::string>& data,
                             const std::optional<std::string>& dataEx);
    static bool checkIsHaveExitDialog();
};

}  // namespace keel::shell
