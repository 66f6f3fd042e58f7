// The per-frame driver: update, late-update and fixed-step events with their deltas.
#include "platform/luahost/lua_looper.h"

#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "tests/platform/luahost/lua_fixture.h"

namespace keel::testing {
namespace {

class LuaLooperTest : public LuaTest {
protected:
    LuaLooperTest() { engine::GameObject::Create("Lua")->AddComponent<luahost::LuaLooper>(*lua); }
};

TEST_F(LuaLooperTest, EventsCarryScaledAndUnscaledDeltas) {
    Run(R"(
        seen = {}
        UpdateBeat:Add(function(dt, udt) seen[#seen + 1] = string.format('U%.3f/%.3f', dt, udt) end)
        LateUpdateBeat:Add(function(dt, udt) seen[#seen + 1] = string.format('L%.3f/%.3f', dt, udt) end)
        FixedUpdateBeat:Add(function(fdt) seen[#seen + 1] = string.format('F%.3f', fdt) end)
    )");
    eng().Tick();  // the looper starts on its first frame, after that frame's fixed step
    EXPECT_EQ(Eval<std::string>("table.concat(seen, ' ')"), "U0.020/0.020 L0.020/0.020");
    engine::Time::setTimeScale(0.5f);
    Run("seen = {}");
    eng().RunFrames(2);  // half-speed game time: one fixed step in two frames
    EXPECT_EQ(Eval<std::string>("table.concat(seen, ' ')"),
              "U0.010/0.020 L0.010/0.020 F0.020 U0.010/0.020 L0.010/0.020");
}

TEST_F(LuaLooperTest, HandlersWithSelfRemovalAndErrors) {
    Run(R"(
        log = {}
        local obj = {name = 'obj'}
        function obj:Tick(dt) log[#log + 1] = self.name end
        local function once() log[#log + 1] = 'once'; UpdateBeat:Remove(once) end
        local function broken() error('handler failed') end
        UpdateBeat:Add(once)
        UpdateBeat:Add(broken)
        UpdateBeat:Add(obj.Tick, obj)
        UpdateBeat:Add(function() UpdateBeat:Add(function() log[#log + 1] = 'late' end) end)
    )");
    eng().Tick();
    EXPECT_EQ(Eval<std::string>("table.concat(log, ',')"), "once,obj");  // added while firing: next time
    EXPECT_TRUE(LoggedContaining("test:6: handler failed\nstack traceback:"));
    eng().Tick();
    EXPECT_EQ(Eval<std::string>("table.concat(log, ',')"), "once,obj,obj,late");
    EXPECT_EQ(Eval<int>("UpdateBeat:Count()"), 5);
    EXPECT_NE(ErrorOf("UpdateBeat:Add(3)").find("function expected, got number"), std::string::npos);
    // Error values that are not text read as they do everywhere else.
    Run(R"(
        LateUpdateBeat:Add(function() error({}) end)
        LateUpdateBeat:Add(function() error(setmetatable({}, {__tostring = function() return 'as text' end})) end)
        LateUpdateBeat:Add(function() error(setmetatable({}, {__tostring = function() error('no') end})) end)
    )");
    eng().Tick();
    EXPECT_TRUE(LoggedContaining("(error object is a table value)\nstack traceback:"));
    EXPECT_TRUE(LoggedContaining("as text\nstack traceback:"));
    EXPECT_TRUE(Logged("(error object is not a string)"));
}

TEST_F(LuaLooperTest, DoesNothingOnceTheStateIsClosed) {
    Run("UpdateBeat:Add(function() end)");
    eng().Tick();
    lua.reset();
    eng().RunFrames(3);
    EXPECT_FALSE(LoggedContaining("reference"));
}

}  // namespace
}  // namespace keel::testing
