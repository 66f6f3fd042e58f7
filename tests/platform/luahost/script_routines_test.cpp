// Script routines on the manual clock: waits, stop, wrap, errors and ends.
#include "platform/luahost/script_routines.h"

#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "platform/luahost/lua_looper.h"
#include "tests/platform/luahost/lua_fixture.h"

namespace keel::testing {
namespace {

using namespace keel::luahost;

// T.frame() -> the engine's frame count.
int T_frame(lua_State* L) { return Push(L, engine::Time::frameCount()); }
constexpr Member T[] = {KEEL_LUA_FUNCTION(T, frame)};

class ScriptRoutines : public LuaTest {
protected:
    ScriptRoutines() {
        host = engine::GameObject::Create("Lua");
        host->AddComponent<LuaLooper>(*lua);
        InstallScriptRoutines(*lua, host->AddComponent<engine::MonoBehaviour>());
        RegisterFunctions(L(), "T", T);
        Run("marks = {}; function mark(s) marks[#marks + 1] = s .. '@' .. T.frame() end");
    }
    std::string Marks() { return Eval<std::string>("table.concat(marks, ' ')"); }

    engine::GameObject* host;
};

TEST_F(ScriptRoutines, WaitsOnTheManualClock) {
    // 0.02 s a frame: 0.1 s of game time is 5 frames, 10 at half speed.
    Run(R"(
        coroutine.start(function(a, b)
            mark('start' .. a .. b)
            coroutine.wait(0.1)
            mark('waited')
            coroutine.step()
            mark('step')
            coroutine.step(3)
            mark('step3')
            coroutine.yield()
            mark('yield')
        end, 1, 2)
    )");
    eng().RunFrames(12);
    EXPECT_EQ(Marks(), "start12@0 waited@5 step@6 step3@9 yield@10");
    Run("marks = {}; coroutine.start(function() coroutine.wait(0.1) mark('slow') end)");
    engine::Time::setTimeScale(0.5f);
    eng().RunFrames(12);
    EXPECT_EQ(Marks(), "slow@22");
}

TEST_F(ScriptRoutines, FixedStepAndEndOfFrameWaits) {
    Run(R"(
        LateUpdateBeat:Add(function() mark('late') end)
        FixedUpdateBeat:Add(function() mark('fixedbeat') end)
        UpdateBeat:Add(function()
            if T.frame() ~= 2 then return end
            coroutine.start(function()
                coroutine.waitforendofframe()
                mark('endofframe')
                coroutine.waitforfixedupdate()
                mark('fixed')
            end)
        end)
    )");
    eng().RunFrames(3);
    EXPECT_EQ(Marks(), "late@1 fixedbeat@2 late@2 endofframe@2 fixedbeat@3 fixed@3 late@3");
}

TEST_F(ScriptRoutines, WaitsOnAnEngineOperation) {
    auto op = std::make_shared<engine::AsyncOperation>();
    Push(L(), op);
    lua_setglobal(L(), "op");
    Run("coroutine.start(function() coroutine.www(op); mark('done ' .. tostring(op.isDone)) end)");
    eng().RunFrames(3);
    EXPECT_EQ(Marks(), "");
    op->Complete();
    eng().RunFrames(2);
    EXPECT_EQ(Marks(), "done true@4");
    // An error inside a routine is the routine's: logged, not raised to coroutine.start's caller.
    Run("coroutine.start(function() coroutine.www(3) end)");
    EXPECT_TRUE(LoggedContaining(
        "test:1: bad argument #1 to 'www' (Engine.AsyncOperation expected, got number)"));
}

TEST_F(ScriptRoutines, StopEndsARoutine) {
    Run(R"(
        local other = coroutine.start(function() coroutine.step(); mark('never') end)
        coroutine.stop(other)
        self = coroutine.start(function()
            coroutine.step()
            mark('before stop')
            coroutine.stop(self)
            mark('runs to the next wait')
            coroutine.step()
            mark('never either')
        end)
        coroutine.stop(coroutine.create(function() end))  -- not a routine: ignored
        coroutine.stop(nil)
    )");
    eng().RunFrames(4);
    EXPECT_EQ(Marks(), "before stop@1 runs to the next wait@1");
}

TEST_F(ScriptRoutines, WrapAndCreateKeepTheirMeaning) {
    Run(R"(
        coroutine.start(function()
            local gen = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(i) end end)
            local sum = 0
            for i = 1, 3 do sum = sum + gen(); coroutine.step() end
            mark('sum' .. sum)
            local co = coroutine.create(function(x) local y = coroutine.yield(x + 1); return y * 2 end)
            local _, a = coroutine.resume(co, 1)
            local _, b = coroutine.resume(co, 10)
            mark(a .. ',' .. b .. ',' .. coroutine.status(co))
        end)
    )");
    eng().RunFrames(4);
    EXPECT_EQ(Marks(), "sum6@3 2,20,dead@3");
    // A wait inside a plain coroutine is refused with a clear error.
    Run("ok, msg = coroutine.resume(coroutine.create(function() coroutine.wait(1) end))");
    EXPECT_EQ(Eval<std::string>("msg"),
              "test:1: this wait works only inside a routine started by coroutine.start");
    EXPECT_NE(ErrorOf("coroutine.step()").find("only inside a routine"), std::string::npos);
}

TEST_F(ScriptRoutines, ErrorsAreLoggedAndEndOnlyThatRoutine) {
    Run(R"(
        coroutine.start(function() coroutine.step(); error('routine failed') end)
        coroutine.start(function() coroutine.step(2); mark('still here') end)
    )");
    eng().RunFrames(3);
    EXPECT_TRUE(LoggedContaining("test:2: routine failed\nstack traceback:"));
    EXPECT_EQ(Marks(), "still here@2");
}

TEST_F(ScriptRoutines, RoutinesEndWithTheHostAndTheState) {
    Run("coroutine.start(function() while true do coroutine.step(); mark('tick') end end)");
    eng().RunFrames(2);
    EXPECT_EQ(Marks(), "tick@1 tick@2");
    auto* other = engine::GameObject::Create("Other");
    // Host gone: the routine ends and start refuses.
    engine::Engine::DestroyImmediate(host);
    eng().RunFrames(2);
    EXPECT_EQ(Marks(), "tick@1 tick@2");
    EXPECT_NE(ErrorOf("coroutine.start(function() end)").find("routine host is missing"),
              std::string::npos);
    // A routine still waiting when the state closes is dropped quietly.
    InstallScriptRoutines(*lua, other->AddComponent<engine::MonoBehaviour>());
    Run("coroutine.start(function() coroutine.wait(1) end)");
    lua.reset();
    eng().RunFrames(60);
}

}  // namespace
}  // namespace keel::testing
