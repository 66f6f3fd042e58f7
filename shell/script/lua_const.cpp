// LuaConst's start values.
#include "shell/script/lua_const.h"

#include "platform/engine/application.h"
#include "shell/base/composite_format.h"

namespace keel::shell {

void LuaConst::Reset() {
    using engine::Application;
    luaDir = Application::PackageFolder() + "/Lua";
    hostLuaDir = Application::PackageFolder() + "/Lua/luahost";
    protoFileDir = Application::StreamingAssetsFolder();
    zip = true;
    osDir = "Android";
    luaResDir = FormatComposite("{0}/{1}/Lua", Application::WritableFolder(), osDir);
    openLuaSocket = true;
    s_initialised = true;
}

void LuaConst::EnsureInitialised() {
    if (!s_initialised) Reset();
}

}  // namespace keel::shell
