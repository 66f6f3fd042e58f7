// LuaState life cycle, errors in both directions, logger and profiler.
#include "platform/luahost/lua_state.h"

#include <gtest/gtest.h>

#include "tests/platform/luahost/lua_fixture.h"

namespace keel::testing {
namespace {

using luahost::LuaError;
using luahost::LuaState;

TEST(LuaState, ManyStatesOneAfterAnother) {
    for (int i = 0; i < 20; ++i) {
        LuaState lua;
        lua.DoString("x = 40 + " + std::to_string(i));
        lua_getglobal(lua.L(), "x");
        EXPECT_EQ(lua_tointeger(lua.L(), -1), 40 + i);
        lua_pop(lua.L(), 1);
        EXPECT_EQ(LuaState::From(lua.L()), &lua);
    }
}

using LuaStateTest = LuaTest;

TEST_F(LuaStateTest, StandardLibrariesAreOpen) {
    EXPECT_EQ(Eval<std::string>("string.format('%d-%s', 3, 'a') .. tostring(math.floor(2.5))"), "3-a2");
    EXPECT_EQ(Eval<std::string>("type(table.concat) .. type(os.time) .. type(jit) .. type(bit)"),
              "functionfunctiontabletable");
}

TEST_F(LuaStateTest, LuaErrorCarriesMessageAndTraceback) {
    Run("function inner() error('boom') end\nfunction outer() inner() end");
    auto f = lua->GetFunction("outer");
    ASSERT_TRUE(luahost::IsLive(f));
    try {
        f->Call();
        FAIL() << "no error";
    } catch (const LuaError& e) {
        EXPECT_EQ(e.message(), "test:1: boom");
        EXPECT_NE(e.traceback().find("stack traceback:"), std::string::npos);
        EXPECT_NE(e.traceback().find("in function 'inner'"), std::string::npos) << e.traceback();
        EXPECT_NE(e.traceback().find("test:2:"), std::string::npos) << e.traceback();
    }
    // The state stays usable and its stack balanced.
    EXPECT_EQ(lua_gettop(L()), 0);
    EXPECT_EQ(Eval<int>("1 + 1"), 2);
}

TEST_F(LuaStateTest, ErrorObjectsThatAreNotTextAreDescribed) {
    EXPECT_EQ(ErrorOf("error({})"), "(error object is a table value)");
    EXPECT_EQ(ErrorOf("error(setmetatable({}, {__tostring = function() return 'custom' end}))"),
              "custom");
    EXPECT_EQ(ErrorOf("this is not lua"), "test:1: '=' expected near 'is'");
}

TEST_F(LuaStateTest, SyntaxErrorNamesTheChunk) {
    try {
        lua->DoString("x = = 1", "broken");
        FAIL();
    } catch (const LuaError& e) {
        EXPECT_EQ(e.message(), "broken:1: unexpected symbol near '='");
    }
}

TEST_F(LuaStateTest, MissingGlobalFunctionIsLoggedByName) {
    EXPECT_EQ(lua->GetFunction("NoSuchThing"), nullptr);
    EXPECT_TRUE(Logged("Lua function NoSuchThing not exists"));
    logs.clear();
    EXPECT_EQ(lua->GetFunction("OnApplicationQuit", /*logMissing=*/false), nullptr);
    EXPECT_TRUE(logs.empty());
    Run("Game = {ui = {Open = function() return 7 end}}; notFunction = 3");
    EXPECT_EQ(lua->GetFunction("Game.ui.Open")->Invoke<int>(), 7);
    EXPECT_EQ(lua->GetFunction("notFunction"), nullptr);
    EXPECT_EQ(lua->GetFunction("notFunction.deeper"), nullptr);
}

TEST_F(LuaStateTest, PrintAndLogGoToTheEngineLog) {
    Run("print('hello', 3, nil, true)\nLog.Info('info')\nLog.Warning('careful')\n"
        "local function f() Log.Error('bad', 42) end f()");
    ASSERT_GE(logs.size(), 4u);
    EXPECT_EQ(logs[0], std::make_pair(engine::LogType::Log, std::string("hello\t3\tnil\ttrue")));
    EXPECT_EQ(logs[1], std::make_pair(engine::LogType::Log, std::string("info")));
    EXPECT_EQ(logs[2], std::make_pair(engine::LogType::Warning, std::string("careful")));
    EXPECT_EQ(logs[3].first, engine::LogType::Error);
    EXPECT_EQ(logs[3].second.rfind("bad\t42\nstack traceback:", 0), 0u) << logs[3].second;
    EXPECT_NE(logs[3].second.find("test:4: in function 'f'"), std::string::npos) << logs[3].second;
}

TEST_F(LuaStateTest, ProfilerCountsCallsPerFunction) {
    Run(R"(
        function leaf(x) return x + 1 end
        function branch() local s = 0 for i = 1, 10 do s = leaf(s) end return s end
        Profiler.Start()
        for i = 1, 3 do branch() end
        Profiler.Stop()
        for i = 1, 5 do branch() end   -- not counted
    )");
    std::vector<luahost::Profiler::Entry> entries = lua->profiler().Entries();
    auto calls = [&](std::string_view name) {
        for (auto& e : entries)
            if (e.name.rfind(std::string(name) + " (", 0) == 0) return e.calls;
        return -1L;
    };
    EXPECT_EQ(calls("leaf"), 30);
    EXPECT_EQ(calls("branch"), 3);
    std::string report = Eval<std::string>("Profiler.Report()");
    EXPECT_EQ(report.rfind("calls\tms\tfunction\n30\t", 0), 0u) << report;
    EXPECT_NE(report.find("leaf (test:2)"), std::string::npos) << report;
    Run("Profiler.Clear()");
    EXPECT_TRUE(lua->profiler().Entries().empty());
}

TEST_F(LuaStateTest, ClosingTheStateTurnsReferencesNotLive) {
    Run("function f() end");
    auto f = lua->GetFunction("f");
    EXPECT_TRUE(f->IsLive());
    lua.reset();
    EXPECT_FALSE(f->IsLive());
    EXPECT_FALSE(f->IsDisposed());
    f->Call();  // nothing happens but a warning
    EXPECT_TRUE(LoggedContaining("of a closed state"));
    f->Dispose();
    EXPECT_TRUE(f->IsDisposed());
}

}  // namespace
}  // namespace keel::testing
