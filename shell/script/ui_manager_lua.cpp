// UIManager from Lua. The layer of CreateWindow may be omitted (0); a bad layer is reported by
// the loading routine a frame later, as the manager checks nothing before it starts.
#include "shell/script/ui_manager_lua.h"

#include "platform/luahost/luahost.h"
#include "platform/uikit/canvas.h"
#include "shell/script/ui_manager.h"

namespace keel::shell {
namespace {

using namespace keel::luahost;

// UIManager.instance:CreateWindow(name, layer?)
int UIManager_CreateWindow(lua_State* L) {
    CheckObject<UIManager>(L, 1)->CreateWindow(Check<std::string>(L, 2), Opt<int>(L, 3, 0));
    return 0;
}
constexpr Member METHODS[] = {
    BoundStaticGet<&UIManager::instance>("instance"),
    BoundGet<&UIManager::Canvas>("Canvas"),              // UIManager.instance.Canvas (read)
    BoundGet<&UIManager::CanvasScaler>("CanvasScaler"),  // UIManager.instance.CanvasScaler (read)
    KEEL_LUA_METHOD(UIManager, CreateWindow),
    // UIManager.instance:AddPerfabToLayer(obj, layer)
    BoundMethod<&UIManager::AddPerfabToLayer>("AddPerfabToLayer"),
};

}  // namespace

void RegisterUIManager(lua_State* L) {
    RegisterClass<UIManager, engine::ScriptComponent>(L, "UIManager", METHODS);
}

}  // namespace keel::shell
