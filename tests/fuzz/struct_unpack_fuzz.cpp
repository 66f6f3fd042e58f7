// libFuzzer target for the `struct` Lua module: fuzz bytes become a format string, a data string
// and a start position for struct.unpack and struct.size, run in a protected call. Lua errors are
// expected; crashes, sanitizer reports and broken invariants are findings.
//
// Input layout: byte 0 = format length, byte 1 = start selector, then the format, then the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <lua.hpp>

#include "platform/luamods/struct_module.h"

namespace {

// Returns false only when an invariant fails; Lua errors along the way are fine.
constexpr const char* HARNESS = R"(
    local fmt, data, start = ...
    local sized, size = pcall(struct.size, fmt)
    local results = {pcall(struct.unpack, fmt, data, start)}
    if not results[1] then return true end
    local nextPos = results[#results]
    if sized and start == 1 then
        -- A fixed-size format read from the start consumes exactly its size...
        if nextPos - 1 ~= size then return false end
        -- ...and packing what it read gives back that many bytes.
        local packed, bytes = pcall(struct.pack, fmt, unpack(results, 2, #results - 1))
        if packed and #bytes ~= size then return false end
    end
    return true
)";

lua_State* State() {
    static lua_State* state = [] {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        keel::luamods::luaopen_struct(L);
        lua_pop(L, 1);
        if (luaL_loadstring(L, HARNESS) != 0) std::abort();
        lua_setfield(L, LUA_REGISTRYINDEX, "struct_fuzz_harness");
        return L;
    }();
    return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    lua_State* L = State();
    const size_t formatLength = data[0] < size - 2 ? data[0] : size - 2;
    const int start = data[1] < 192 ? 1 : data[1] - 190;  // mostly 1, sometimes 2..65
    const auto* text = reinterpret_cast<const char*>(data + 2);

    lua_getfield(L, LUA_REGISTRYINDEX, "struct_fuzz_harness");
    lua_pushlstring(L, text, formatLength);
    lua_pushlstring(L, text + formatLength, size - 2 - formatLength);
    lua_pushinteger(L, start);
    // An error escaping the harness (e.g. too many values for unpack()) is still a Lua error.
    if (lua_pcall(L, 3, 1, 0) == 0 && !lua_toboolean(L, -1)) std::abort();
    lua_settop(L, 0);
    return 0;
}
