// Non-template parts of the stack conversions: type errors and value-type tables.
#include "platform/luahost/convert.h"

extern "C" {
#include <lauxlib.h>
}

namespace keel::luahost::detail {

void TypeError(lua_State* L, int index, const char* expected) {
    const char* cls = BoundClassName(L, index);
    throw ArgError(index, std::string(expected) + " expected, got " +
                              (cls ? cls : luaL_typename(L, index)));
}

// The value-type metatables live in the registry as "keel.Vec3" etc. (set by the base scripts).
void PushValueTable(lua_State* L, const char* type,
                    std::initializer_list<std::pair<const char*, float>> fields) {
    lua_createtable(L, 0, static_cast<int>(fields.size()));
    for (const auto& [name, value] : fields) {
        lua_pushnumber(L, value);
        lua_setfield(L, -2, name);
    }
    lua_pushfstring(L, "keel.%s", type);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        lua_setmetatable(L, -2);
    else
        lua_pop(L, 1);
}

void CheckValueTable(lua_State* L, int index, const char* type) {
    if (!lua_istable(L, index)) TypeError(L, index, type);
}

float Field(lua_State* L, int index, const char* name, float fallback) {
    lua_getfield(L, index, name);
    int type = lua_type(L, -1);
    float v = type == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, -1)) : fallback;
    lua_pop(L, 1);
    if (type != LUA_TNUMBER && type != LUA_TNIL)
        throw ArgError(index, std::string("number expected in field '") + name + "'");
    return v;
}

}  // namespace keel::luahost::detail
