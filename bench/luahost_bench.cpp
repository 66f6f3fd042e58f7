// The Lua host's call costs, each beside its baseline measured in the same run:
//  - a call from Lua to a bound C++ method (member lookup, guard, handle check) against a bare
//    lua_CFunction doing the same work, against one that also checks its self as the method
//    does (a live object of the class), and against one that checks its self and reads its
//    number as bindings do (Check<double> refuses numeric strings); the bound function called
//    without the member lookup; the same method bound by deduction (BoundMethod) against the
//    hand-written wrapper;
//  - making a shared object from Lua (a constructor using PushNew), and pushing a new
//    shared_ptr made in C++ (which asks the identity cache), against a bare userdata that owns a
//    new heap object; both include the garbage collection of the object;
//  - calling a Lua function through LuaFunction with no arguments and with three (a number, a
//    text, an object handle) against raw lua_pcall of the same function with the same values,
//    and with no arguments against raw lua_pcall with a message handler (which a call keeping
//    the traceback of an error cannot do without).
// The ratios are printed after the table.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/comparison.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/luahost/luahost.h"

namespace {

using namespace keel;
using namespace keel::luahost;

constexpr int CALLS_PER_LOOP = 1000;

class Counter : public engine::ScriptComponent {
public:
    double total = 0;
    void Add(double amount) { total += amount; }
};

// The hand-written wrapper; AddBound is the same method with a deduced one.
int Counter_Add(lua_State* L) {
    CheckObject<Counter>(L, 1)->Add(Check<double>(L, 2));
    return 0;
}
constexpr Member COUNTER[] = {KEEL_LUA_METHOD(Counter, Add),
                              BoundMethod<&Counter::Add>("AddBound")};

// A plain class held by shared_ptr, made from Lua with Bench.Blob.New().
struct Blob {
    double value = 0;
};
int Blob_New(lua_State* L) { return PushNew<Blob>(L); }
// The same object made in C++ and pushed as a shared_ptr: the identity cache is asked.
int Blob_Make(lua_State* L) { return Push(L, std::make_shared<Blob>()); }
constexpr Member BLOB[] = {KEEL_LUA_FUNCTION(Blob, New), KEEL_LUA_FUNCTION(Blob, Make)};

// The floor for making one: a userdata owning a new heap object, freed by its finaliser.
int BareBlobGc(lua_State* L) {
    delete *static_cast<Blob**>(lua_touserdata(L, 1));
    return 0;
}
int BareNew(lua_State* L) {
    auto** box = static_cast<Blob**>(lua_newuserdata(L, sizeof(Blob*)));
    *box = new Blob();
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_setmetatable(L, -2);
    return 1;
}

double g_bareTotal = 0;
int BareAdd(lua_State* L) {
    g_bareTotal += luaL_checknumber(L, 2);
    return 0;
}
// The bare function resolving its self as a bound method must (is it a live Counter?): what
// that check alone costs, without the member lookup and the guard.
int BareCheckedAdd(lua_State* L) {
    CheckObject<Counter>(L, 1)->total += luaL_checknumber(L, 2);
    return 0;
}
// As BareCheckedAdd with the argument read as a binding reads it: the method without its
// member lookup and guard.
int BareBindingAdd(lua_State* L) {
    CheckObject<Counter>(L, 1)->total += Check<double>(L, 2);
    return 0;
}

// One engine, one state and one bound object for every benchmark.
struct Host {
    engine::Engine engine;
    LuaState lua;
    Counter* counter;
    Host() {
        RegisterClass<Counter, engine::ScriptComponent>(lua.L(), "Bench.Counter", COUNTER);
        counter = engine::GameObject::Create("Counter")->AddComponent<Counter>();
        PushObject(lua.L(), counter);
        lua_setglobal(lua.L(), "counter");
        lua_pushcfunction(lua.L(), &BareAdd);
        lua_setglobal(lua.L(), "bareAdd");
        lua_pushcfunction(lua.L(), &BareCheckedAdd);
        lua_setglobal(lua.L(), "bareCheckedAdd");
        lua_pushcfunction(lua.L(), &BareBindingAdd);
        lua_setglobal(lua.L(), "bareBindingAdd");
        RegisterClass<Blob>(lua.L(), "Bench.Blob", BLOB);
        lua_createtable(lua.L(), 0, 1);
        lua_pushcfunction(lua.L(), &BareBlobGc);
        lua_setfield(lua.L(), -2, "__gc");
        lua_pushcclosure(lua.L(), &BareNew, 1);
        lua_setglobal(lua.L(), "bareNew");
        lua.DoString(R"(
            function boundLoop(n) local c = counter for i = 1, n do c:Add(1) end end
            function deducedLoop(n) local c = counter for i = 1, n do c:AddBound(1) end end
            function bareLoop(n) local c, add = counter, bareAdd for i = 1, n do add(c, 1) end end
            function checkedLoop(n) local c, add = counter, bareCheckedAdd for i = 1, n do add(c, 1) end end
            function bindingLoop(n) local c, add = counter, bareBindingAdd for i = 1, n do add(c, 1) end end
            function unlookedLoop(n) local c = counter local add = c.Add for i = 1, n do add(c, 1) end end
            function newLoop(n) local new = Bench.Blob.New for i = 1, n do new() end end
            function makeLoop(n) local make = Bench.Blob.Make for i = 1, n do make() end end
            function bareNewLoop(n) local new = bareNew for i = 1, n do new() end end
            function none() end
            function three(n, s, obj) end
        )");
    }
};

Host& TheHost() {
    static Host host;
    return host;
}

void RunLoop(benchmark::State& state, const char* loop) {
    Host& h = TheHost();
    auto fn = h.lua.GetFunction(loop);
    for (auto _ : state) fn->Call(CALLS_PER_LOOP);
    state.SetItemsProcessed(state.iterations() * CALLS_PER_LOOP);
}
void BoundMethodCall(benchmark::State& state) { RunLoop(state, "boundLoop"); }
void DeducedMethodCall(benchmark::State& state) { RunLoop(state, "deducedLoop"); }
void BareCFunctionCall(benchmark::State& state) { RunLoop(state, "bareLoop"); }
void BareCheckedCFunctionCall(benchmark::State& state) { RunLoop(state, "checkedLoop"); }
void BareBindingCFunctionCall(benchmark::State& state) { RunLoop(state, "bindingLoop"); }
void BoundMethodWithoutLookup(benchmark::State& state) { RunLoop(state, "unlookedLoop"); }
void NewSharedObject(benchmark::State& state) { RunLoop(state, "newLoop"); }
void PushSharedObject(benchmark::State& state) { RunLoop(state, "makeLoop"); }
void BareNewUserdata(benchmark::State& state) { RunLoop(state, "bareNewLoop"); }

void LuaFunctionNoArgs(benchmark::State& state) {
    auto fn = TheHost().lua.GetFunction("none");
    for (auto _ : state) fn->Call();
}

void RawPcallNoArgs(benchmark::State& state) {
    lua_State* L = TheHost().lua.L();
    lua_getglobal(L, "none");
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        if (lua_pcall(L, 0, 0, 0) != 0) state.SkipWithError(lua_tostring(L, -1));
    }
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

// The same with a message handler below the function, as any call that keeps the traceback of
// an error needs: what the handler alone costs.
int BareHandler(lua_State*) { return 1; }

void RawPcallHandlerNoArgs(benchmark::State& state) {
    lua_State* L = TheHost().lua.L();
    lua_pushcfunction(L, &BareHandler);
    int handler = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getglobal(L, "none");
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        if (lua_pcall(L, 0, 0, -2) != 0) state.SkipWithError(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
    luaL_unref(L, LUA_REGISTRYINDEX, handler);
}

void LuaFunctionThreeArgs(benchmark::State& state) {
    Host& h = TheHost();
    auto fn = h.lua.GetFunction("three");
    const std::string text = "message";
    for (auto _ : state) fn->Call(3.5, text, h.counter);
}

void RawPcallThreeArgs(benchmark::State& state) {
    Host& h = TheHost();
    lua_State* L = h.lua.L();
    lua_getglobal(L, "three");
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    const std::string text = "message";
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushnumber(L, 3.5);
        lua_pushlstring(L, text.data(), text.size());
        PushObject(L, h.counter);  // the same userdata lookup a binding needs
        if (lua_pcall(L, 3, 0, 0) != 0) state.SkipWithError(lua_tostring(L, -1));
    }
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}


}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetStderr(false);
    benchmark::RegisterBenchmark("BoundMethodCall", BoundMethodCall);
    benchmark::RegisterBenchmark("DeducedMethodCall", DeducedMethodCall);
    benchmark::RegisterBenchmark("BareCFunctionCall", BareCFunctionCall);
    benchmark::RegisterBenchmark("BareCheckedCFunctionCall", BareCheckedCFunctionCall);
    benchmark::RegisterBenchmark("BareBindingCFunctionCall", BareBindingCFunctionCall);
    benchmark::RegisterBenchmark("BoundMethodWithoutLookup", BoundMethodWithoutLookup);
    benchmark::RegisterBenchmark("NewSharedObject", NewSharedObject);
    benchmark::RegisterBenchmark("PushSharedObject", PushSharedObject);
    benchmark::RegisterBenchmark("BareNewUserdata", BareNewUserdata);
    benchmark::RegisterBenchmark("LuaFunctionNoArgs", LuaFunctionNoArgs);
    benchmark::RegisterBenchmark("RawPcallNoArgs", RawPcallNoArgs);
    benchmark::RegisterBenchmark("RawPcallHandlerNoArgs", RawPcallHandlerNoArgs);
    benchmark::RegisterBenchmark("LuaFunctionThreeArgs", LuaFunctionThreeArgs);
    benchmark::RegisterBenchmark("RawPcallThreeArgs", RawPcallThreeArgs);
    return keel::bench::RunAndCompare(
        argc, argv,
        {{"Lua -> bound method vs bare lua_CFunction, per call", "BoundMethodCall",
          "BareCFunctionCall", 1.25},
         {"  of which the self check: bare lua_CFunction with it vs without", "BareCheckedCFunctionCall",
          "BareCFunctionCall"},
         {"  of which Check<double>: checked bare function with it vs luaL_checknumber",
          "BareBindingCFunctionCall", "BareCheckedCFunctionCall"},
         {"  of which the member lookup: bound method vs it taken once",
          "BoundMethodCall", "BoundMethodWithoutLookup"},
         {"Lua -> bound method vs bare lua_CFunction checking its self", "BoundMethodCall",
          "BareCheckedCFunctionCall"},
         {"Lua -> bound method vs bare lua_CFunction checking as it does", "BoundMethodCall",
          "BareBindingCFunctionCall"},
         {"Lua -> deduced bound method vs hand-written wrapper", "DeducedMethodCall",
          "BoundMethodCall"},
         {"Class.New() from Lua, PushNew vs bare userdata", "NewSharedObject", "BareNewUserdata"},
         {"new shared_ptr from C++, Push vs bare userdata", "PushSharedObject", "BareNewUserdata"},
         {"LuaFunction::Call() vs raw lua_pcall, no arguments", "LuaFunctionNoArgs",
          "RawPcallNoArgs", 1.3},
         {"  of which a traceback handler: raw lua_pcall with one vs without", "RawPcallHandlerNoArgs",
          "RawPcallNoArgs"},
         {"LuaFunction::Call() vs raw lua_pcall with a traceback handler", "LuaFunctionNoArgs",
          "RawPcallHandlerNoArgs"},
         {"LuaFunction::Call(number, text, object) vs raw lua_pcall", "LuaFunctionThreeArgs",
          "RawPcallThreeArgs"}});
}
