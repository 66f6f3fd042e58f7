// pb.encode / pb.decode of a typical game message in messages per second, beside cjson.encode /
// cjson.decode of the same table, all on one bare LuaJIT state in the same run.
//
//   ./build/release/bench/keel_bench_pb
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "bench/comparison.h"
#include "platform/luamods/pb_module.h"

extern "C" int luaopen_cjson(lua_State* L);

namespace {

const char* const SETUP = R"(
    local pb, protoc, cjson = require "pb", require "protoc", require "cjson"
    assert(protoc:load [[
      syntax = "proto3";
      package game;
      enum State { IDLE = 0; BATTLE = 1; TRADE = 2; }
      message Item { int32 id = 1; int32 count = 2; string name = 3; }
      message Player {
        int32 id = 1; int64 uid = 2; string name = 3; uint32 level = 4; bool online = 5;
        float x = 6; double y = 7; State state = 8; sint32 delta = 9; bytes token = 10;
        repeated Item items = 11;
      }
    ]])
    msg = {
      id = 1001, uid = 884422113377, name = "DragonSlayer", level = 57, online = true,
      x = 12.5, y = -340.25, state = "BATTLE", delta = -15, token = "a1b2c3d4e5f6",
      items = {
        {id = 1, count = 3, name = "potion"}, {id = 2, count = 1, name = "sword"},
        {id = 3, count = 12, name = "arrow"}, {id = 4, count = 1, name = "shield"},
        {id = 5, count = 99, name = "gold"},
      },
    }
    local bytes, json = pb.encode("game.Player", msg), cjson.encode(msg)
    function pb_encode() return pb.encode("game.Player", msg) end
    function pb_decode() return pb.decode("game.Player", bytes) end
    function json_encode() return cjson.encode(msg) end
    function json_decode() return cjson.decode(json) end
    return #bytes, #json
)";

lua_State* State() {
    static lua_State* L = [] {
        lua_State* s = luaL_newstate();
        luaL_openlibs(s);
        keel::luamods::PreloadPbModules(s);
        lua_getglobal(s, "package");
        lua_getfield(s, -1, "preload");
        lua_pushcfunction(s, luaopen_cjson);
        lua_setfield(s, -2, "cjson");
        lua_pop(s, 2);
        if (luaL_dostring(s, SETUP) != 0) {
            fprintf(stderr, "bench setup failed: %s\n", lua_tostring(s, -1));
            std::abort();
        }
        fprintf(stderr, "message: %d bytes as protobuf, %d bytes as JSON\n", static_cast<int>(lua_tointeger(s, -2)),
                static_cast<int>(lua_tointeger(s, -1)));
        lua_settop(s, 0);
        return s;
    }();
    return L;
}

void RunLua(benchmark::State& state, const char* function) {
    lua_State* L = State();
    for (auto _ : state) {
        lua_getglobal(L, function);
        lua_call(L, 0, 1);
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations());   // items/s = messages per second
}

void BM_PbEncode(benchmark::State& s) { RunLua(s, "pb_encode"); }
void BM_CjsonEncode(benchmark::State& s) { RunLua(s, "json_encode"); }
void BM_PbDecode(benchmark::State& s) { RunLua(s, "pb_decode"); }
void BM_CjsonDecode(benchmark::State& s) { RunLua(s, "json_decode"); }

BENCHMARK(BM_PbEncode);
BENCHMARK(BM_CjsonEncode);
BENCHMARK(BM_PbDecode);
BENCHMARK(BM_CjsonDecode);

}  // namespace

int main(int argc, char** argv) {
    return keel::bench::RunAndCompare(
        argc, argv,
        {{"encode one message: pb vs cjson", "BM_PbEncode", "BM_CjsonEncode"},
         {"decode one message: pb vs cjson", "BM_PbDecode", "BM_CjsonDecode"}});
}
