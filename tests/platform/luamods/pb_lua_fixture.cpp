// Bare LuaJIT state for the pb module tests.
#include "tests/platform/luamods/pb_lua_fixture.h"

#include <lua.hpp>

#include "platform/luamods/pb_module.h"

PbLua::PbLua() : m_L(luaL_newstate()) {
    luaL_openlibs(m_L);
    keel::luamods::PreloadPbModules(m_L);
    // Helpers shared by the snippets.
    Run(R"(
        pb = require "pb"; protoc = require "protoc"
        function hex(s) return pb.tohex(s) end
        function dump(v, seen)
          if type(v) ~= "table" then return type(v) == "string" and string.format("%q", v) or tostring(v) end
          local keys = {}
          for k in pairs(v) do keys[#keys + 1] = k end
          table.sort(keys, function(a, b)
            if type(a) == type(b) then return a < b end
            return type(a) < type(b) end)
          local out = {}
          for _, k in ipairs(keys) do out[#out + 1] = tostring(k) .. "=" .. dump(v[k]) end
          return "{" .. table.concat(out, ",") .. "}"
        end
    )");
}

PbLua::~PbLua() { lua_close(m_L); }

std::string PbLua::Run(const std::string& chunk) {
    int base = lua_gettop(m_L);
    if (luaL_loadbuffer(m_L, chunk.data(), chunk.size(), "=test") != 0 || lua_pcall(m_L, 0, LUA_MULTRET, 0) != 0) {
        std::string msg = "ERROR: ";
        msg += lua_isstring(m_L, -1) ? lua_tostring(m_L, -1) : "(non-string error)";
        lua_settop(m_L, base);
        return msg;
    }
    std::string out;
    int top = lua_gettop(m_L);
    for (int i = base + 1; i <= top; ++i) {
        if (i > base + 1) out += ",";
        lua_getglobal(m_L, "tostring");
        lua_pushvalue(m_L, i);
        lua_call(m_L, 1, 1);
        out += lua_tostring(m_L, -1);
        lua_pop(m_L, 1);
    }
    lua_settop(m_L, base);
    return out;
}

std::string PbLua::Error(const std::string& chunk) {
    std::string r = Run(chunk);
    return r.rfind("ERROR: ", 0) == 0 ? r.substr(7) : std::string();
}
