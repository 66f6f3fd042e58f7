// HttpUtil from Lua: texts and byte bodies travel as Lua strings, callbacks as function
// references (nil skips the call).
#include "shell/net/http_util_lua.h"

#include "platform/luahost/luahost.h"
#include "shell/net/http_util.h"

namespace keel::shell {
namespace {

using namespace keel::luahost;

// HttpUtil.Instance (read, write; nil clears it)
int HttpUtil_get_Instance(lua_State* L) {
    PushObject(L, HttpUtil::Instance.Get());
    return 1;
}
int HttpUtil_set_Instance(lua_State* L) {
    HttpUtil::Instance = lua_isnil(L, 1) ? nullptr : CheckObject<HttpUtil>(L, 1);
    return 0;
}

constexpr Member METHODS[] = {
    KEEL_LUA_STATIC_GET(HttpUtil, Instance),
    KEEL_LUA_STATIC_SET(HttpUtil, Instance),
    // http:sendRequest(url, message, callback(text), errorCallback(error))
    BoundMethod<&HttpUtil::sendRequest>("sendRequest"),
    // http:sendGet(url, callback(bytes), errorCallback(error))
    BoundMethod<&HttpUtil::sendGet>("sendGet"),
    BoundFunction<&HttpUtil::SendPost>("SendPost"),  // HttpUtil.SendPost(url, content) -> text
};

}  // namespace

void RegisterHttpUtil(lua_State* L) {
    RegisterClass<HttpUtil, engine::ScriptComponent>(L, "HttpUtil", METHODS);
}

}  // namespace keel::shell
