// Util.quickSDKOper: requests to the channel SDK, role and order records from JSON.
#include "shell/services/util_channel.h"

#include <stdexcept>

#include "platform/engine/json_reader.h"
#include "platform/engine/log.h"
#include "platform/sdk/channel.h"

namespace keel::shell {
namespace {

// The JSON object of text, or an error naming what was expected.
nlohmann::json ReadObject(const std::optional<std::string>& text, const char* what) {
    // Missing text and empty text are different cases: nullopt stops here with "quickSDKOper: no
    // role JSON", while an empty text goes on to the JSON reader.
    if (!text) throw std::runtime_error(std::string("quickSDKOper: no ") + what + " JSON");
    std::string why;
    std::optional<nlohmann::json> j = engine::ReadJson(*text, &why);
    if (!j)
        throw std::runtime_error(std::string("quickSDKOper: the ") + what +
                                 " JSON is malformed: " + why);
    // Valid JSON such as [1] has to be refused here, because a lookup by name in an array finds
    // nothing and the record would silently keep its defaults.
    if (!j->is_object())
        throw std::runtime_error(std::string("quickSDKOper: the ") + what +
                                 " JSON is not an object");
    return *j;
}

// The member name of j, or nullptr when absent; throws when it is there but not of the kind.
const nlohmann::json* Find(const nlohmann::json& j, const char* name,
                           bool (*fits)(const nlohmann::json&), const char* kind) {
    auto it = j.find(name);
    if (it == j.end()) return nullptr;
    if (!fits(*it))
        throw std::runtime_error(std::string("quickSDKOper: \"") + name + "\" must be " + kind);
    // Points into j, so it is valid only while j lives unchanged; the helpers below copy the value
    // at once.
    return &*it;
}

// Each sets field from member name when present.
void Text(const nlohmann::json& j, const char* name, std::string& field) {
    // The lambda captures nothing, which lets it convert to the plain function pointer that Find
    // takes. A JSON null counts as present but is not a string, so it throws instead of keeping
    // the default.
    auto fits = [](const nlohmann::json& v) { return v.is_string(); };
    if (const nlohmann::json* v = Find(j, name, fits, "a text")) field = v->get<std::string>();
}
// Accepts whole and fractional numbers, so 6 is stored as 6.0; a number written as text, "6",
// throws.
void Number(const nlohmann::json& j, const char* name, double& field) {
    auto fits = [](const nlohmann::json& v) { return v.is_number(); };
    if (const nlohmann::json* v = Find(j, name, fits, "a number")) field = v->get<double>();
}
void Whole(const nlohmann::json& j, const char* name, int& field) {
    auto fits = [](const nlohmann::json& v) {
        // Comparing the 64-bit value with its int conversion catches numbers that do not fit:
        // 3000000000 would come back as -1294967296, so it is refused. 2.0 is refused as well,
        // since JSON stores it as a floating-point number.
        return v.is_number_integer() && v.get<int64_t>() == v.get<int>();
    };
    if (const nlohmann::json* v = Find(j, name, fits, "a whole number")) field = v->get<int>();
}

// Role members are all texts, even those that hold numbers: {"vipLevel":"3"} is accepted and
// {"vipLevel":3} throws. Absent members keep the default of RoleInfo, and names outside the table
// are ignored.
sdk::RoleInfo ReadRole(const std::optional<std::string>& text) {
    const nlohmann::json j = ReadObject(text, "role");
    sdk::RoleInfo r;
    // Pairs a JSON name with a pointer to the RoleInfo field it fills, so another text field needs
    // only another row.
    struct Member {
        const char* name;
        std::string sdk::RoleInfo::*field;
    };
    static constexpr Member MEMBERS[] = {
        {"serverName", &sdk::RoleInfo::serverName},
        {"serverID", &sdk::RoleInfo::serverID},
        {"gameRoleName", &sdk::RoleInfo::gameRoleName},
        {"gameRoleID", &sdk::RoleInfo::gameRoleID},
        {"gameRoleBalance", &sdk::RoleInfo::gameRoleBalance},
        {"vipLevel", &sdk::RoleInfo::vipLevel},
        {"gameRoleLevel", &sdk::RoleInfo::gameRoleLevel},
        {"partyName", &sdk::RoleInfo::partyName},
        {"roleCreateTime", &sdk::RoleInfo::roleCreateTime},
        {"profession", &sdk::RoleInfo::profession},
        {"gameRoleGender", &sdk::RoleInfo::gameRoleGender},
        {"gameRolePower", &sdk::RoleInfo::gameRolePower},
        {"partyId", &sdk::RoleInfo::partyId},
        {"professionId", &sdk::RoleInfo::professionId},
        {"partyRoleId", &sdk::RoleInfo::partyRoleId},
        {"partyRoleName", &sdk::RoleInfo::partyRoleName},
        {"friendlist", &sdk::RoleInfo::friendlist},
    };
    // m.field selects which field of r is bound, and Text writes straight into it.
    for (const Member& m : MEMBERS) Text(j, m.name, r.*m.field);
    return r;
}

// Unlike a role, an order mixes kinds: price and amount are numbers and count has to be a whole
// number that fits an int. The first member of the wrong kind throws, so no partly filled order is
// returned.
sdk::OrderInfo ReadOrder(const std::optional<std::string>& text) {
    const nlohmann::json j = ReadObject(text, "order");
    sdk::OrderInfo o;
    Text(j, "goodsID", o.goodsID);
    Text(j, "goodsName", o.goodsName);
    Text(j, "goodsDesc", o.goodsDesc);
    Text(j, "quantifier", o.quantifier);
    Text(j, "cpOrderID", o.cpOrderID);
    Text(j, "callbackUrl", o.callbackUrl);
    Text(j, "extrasParams", o.extrasParams);
    Number(j, "price", o.price);
    Number(j, "amount", o.amount);
    Whole(j, "count", o.count);
    return o;
}

}  // namespace

void UtilChannel::quickSDKOper(const std::string& operType, const std::optional<std::string>& data,
                               const std::optional<std::string>& dataEx) {
    // Logs the operation name only, not the role or order data.
    engine::Log::Info("====================).quickSDKOper()=========" + operType);
    sdk::ChannelSdk& channel = sdk::ChannelSdk::Current();
    if (operType == "init") {
        channel.Init();
    } else if (operType == "login") {
        channel.Login();
    } else if (operType == "logout") {
        channel.Logout();
    } else if (operType == "updateRole" || operType == "createRole" || operType == "enterGame") {
        // The three role operations end in the same report; which of them was asked for is not
        // passed to the SDK.
        channel.ReportRole(ReadRole(data));
    } else if (operType == "pay") {
        // Both records are read before Pay is called, so an error in either one throws before a
        // payment is requested. The order comes from data and the role from dataEx, while the role
        // operations above take the role from data.
        const sdk::OrderInfo order = ReadOrder(data);
        channel.Pay(order, ReadRole(dataEx));
    } else if (operType == "exit") {
        // This is the last case: an operType that matches none, which includes a different letter
        // case such as "Login", has no effect beyond the log line.
        channel.Exit();
    }
}

bool UtilChannel::checkIsHaveExitDialog() {
    return sdk::ChannelSdk::Current().HasExitDialog();
}

}  // namespace keel::shell
