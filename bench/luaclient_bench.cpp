// LuaClient::CallLuaFunc, the shell's one way into Lua, beside raw lua_pcall of the same global
// in the same run: with no arguments, and with three (a number, a text, an object handle); and
// with no arguments against raw lua_pcall with a message handler, which CallLuaFunc needs to
// keep the traceback of an error. All look the global up by name on every call, as CallLuaFunc
// does; CallLuaFunc adds the check that it is a function and the run-time typed argument list
// (built once, outside the loop). Ratios are printed after the table.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/comparison.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "shell/script/lua_client.h"
#include "shell/script/lua_const.h"

namespace {

using namespace keel;
using keel::luahost::LuaValue;
using keel::shell::LuaClient;

// One engine and one running host, started from a loose main.lua, for every benchmark.
struct Host {
    engine::Engine engine;
    std::filesystem::path folder;
    engine::GameObject* target = nullptr;
    Host() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "keel_bench_XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        std::ofstream(folder / "main.lua") << R"(
            function Main() end
            function none() end
            function three(n, s, obj) end
        )";
        shell::LuaConst::Reset();
        shell::LuaConst::zip = false;
        shell::LuaConst::luaResDir = folder.string();
        engine::GameObject* go = engine::GameObject::Create("LuaClient");
        if (!go->AddComponent<LuaClient>()->bInited) std::abort();
        target = engine::GameObject::Create("Target");
    }
    ~Host() { std::filesystem::remove_all(folder); }
};

Host& TheHost() {
    static Host host;
    return host;
}

void CallLuaFuncNoArgs(benchmark::State& state) {
    TheHost();
    for (auto _ : state) LuaClient::CallLuaFunc("none");
}

void RawPcallNoArgs(benchmark::State& state) {
    TheHost();
    lua_State* L = LuaClient::GetMainState()->L();
    for (auto _ : state) {
        lua_getglobal(L, "none");
        if (lua_pcall(L, 0, 0, 0) != 0) state.SkipWithError(lua_tostring(L, -1));
    }
}

// The same with a message handler below the function, as any call that keeps the traceback of
// an error needs.
int BareHandler(lua_State*) { return 1; }

void RawPcallHandlerNoArgs(benchmark::State& state) {
    TheHost();
    lua_State* L = LuaClient::GetMainState()->L();
    lua_pushcfunction(L, &BareHandler);
    int handler = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
        lua_getglobal(L, "none");
        if (lua_pcall(L, 0, 0, -2) != 0) state.SkipWithError(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, handler);
}

void CallLuaFuncThreeArgs(benchmark::State& state) {
    Host& h = TheHost();
    const std::vector<LuaValue> objs{3.5, "message", h.target};
    for (auto _ : state) LuaClient::CallLuaFunc("three", objs);
}

void RawPcallThreeArgs(benchmark::State& state) {
    Host& h = TheHost();
    lua_State* L = LuaClient::GetMainState()->L();
    const std::string text = "message";
    for (auto _ : state) {
        lua_getglobal(L, "three");
        lua_pushnumber(L, 3.5);
        lua_pushlstring(L, text.data(), text.size());
        luahost::PushObject(L, h.target);  // the same userdata lookup any push of an object needs
        if (lua_pcall(L, 3, 0, 0) != 0) state.SkipWithError(lua_tostring(L, -1));
    }
}


}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetStderr(false);
    benchmark::RegisterBenchmark("CallLuaFuncNoArgs", CallLuaFuncNoArgs);
    benchmark::RegisterBenchmark("RawPcallNoArgs", RawPcallNoArgs);
    benchmark::RegisterBenchmark("RawPcallHandlerNoArgs", RawPcallHandlerNoArgs);
    benchmark::RegisterBenchmark("CallLuaFuncThreeArgs", CallLuaFuncThreeArgs);
    benchmark::RegisterBenchmark("RawPcallThreeArgs", RawPcallThreeArgs);
    return keel::bench::RunAndCompare(
        argc, argv,
        {{"CallLuaFunc(name) vs raw lua_pcall, no arguments", "CallLuaFuncNoArgs",
          "RawPcallNoArgs", 1.5},
         {"  of which a traceback handler: raw lua_pcall with one vs without", "RawPcallHandlerNoArgs",
          "RawPcallNoArgs"},
         {"CallLuaFunc(name) vs raw lua_pcall with a traceback handler", "CallLuaFuncNoArgs",
          "RawPcallHandlerNoArgs"},
         {"CallLuaFunc(name, {number, text, object}) vs raw lua_pcall", "CallLuaFuncThreeArgs",
          "RawPcallThreeArgs", 1.5}});
}
