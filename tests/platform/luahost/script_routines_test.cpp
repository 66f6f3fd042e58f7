// Script routines on the manual clock: waits, stop, wrap, errors and ends; engine routines
// started from scripts.
#include "platform/luahost/script_routines.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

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
        InstallScriptRoutines(*lua, host->AddComponent<engine::ScriptComponent>());
        RegisterFunctions(L(), "T", T);
        Run("marks = {}; function mark(s) marks[#marks + 1] = s .. '@' .. T.frame() end");
    }
    std::string Marks() { return Eval<std::string>("table.concat(marks, ' ')"); }

    engine::GameObject* host;
};

// An engine routine that logs its start and end frames and holds token in its frame.
engine::Routine Traced(std::vector<std::string>* events,
                       [[maybe_unused]] std::shared_ptr<int> token, int frames) {
    events->push_back("begin@" + std::to_string(engine::Time::frameCount()));
    for (int i = 0; i < frames; ++i) co_await engine::NextFrame{};
    events->push_back("end@" + std::to_string(engine::Time::frameCount()));
}

// Engine routines handed to scripts, started on the scene object "Worker".
class EngineRoutines : public ScriptRoutines {
protected:
    EngineRoutines() {
        worker = engine::GameObject::Create("Worker")->AddComponent<engine::ScriptComponent>();
        Push(L(), worker);
        lua_setglobal(L(), "worker");
    }
    // Sets the global `name` to an unstarted Traced routine; alive tells whether it exists.
    std::weak_ptr<int> SetRoutine(const char* name, int frames) {
        auto token = std::make_shared<int>(0);
        std::weak_ptr<int> alive = token;
        PushNew<engine::Routine>(L(), Traced(&events, std::move(token), frames));
        lua_setglobal(L(), name);
        return alive;
    }
    static std::string At(const char* what, int64_t frame) {
        return std::string(what) + "@" + std::to_string(frame);
    }

    engine::ScriptComponent* worker;
    std::vector<std::string> events;
};

TEST_F(EngineRoutines, StartOnceAndWaitForTheirEnd) {
    std::weak_ptr<int> alive = SetRoutine("r", 1);
    SetRoutine("quick", 0);
    Run("assert(tostring(r):find('^Engine.Routine: '))");
    eng().RunFrames(2);
    EXPECT_TRUE(events.empty()) << "nothing runs before the routine is started";
    const int64_t f = engine::Time::frameCount();
    Run(R"(
        coroutine.start(function()
            done = worker:StartCoroutine(r)
            mark('started ' .. tostring(done.isDone))
            coroutine.www(done)
            mark('resumed ' .. tostring(done.isDone))
        end)
    )");
    EXPECT_EQ(events, (std::vector<std::string>{At("begin", f)}));
    eng().RunFrames(1);
    EXPECT_EQ(events, (std::vector<std::string>{At("begin", f), At("end", f + 1)}));
    EXPECT_TRUE(alive.expired()) << "an ended routine's frame is freed";
    EXPECT_TRUE(Eval<bool>("done.isDone"));
    EXPECT_EQ(Marks(), At("started false", f));
    eng().RunFrames(1);
    EXPECT_EQ(Marks(), At("started false", f) + " " + At("resumed true", f + 2));

    EXPECT_EQ(ErrorOf("worker:StartCoroutine(r)"),
              "test:1: bad argument #2 to 'StartCoroutine' (Engine.Routine already started)");
    EXPECT_NE(ErrorOf("worker:StartCoroutine(done)").find("Engine.Routine expected"),
              std::string::npos);
    // A routine without waits ends inside StartCoroutine; waiting on it does not wait.
    events.clear();
    Run(R"(
        marks = {}
        coroutine.start(function()
            local d = worker:StartCoroutine(quick)
            coroutine.www(d)
            mark('quick ' .. tostring(d.isDone))
        end)
    )");
    EXPECT_EQ(events, (std::vector<std::string>{At("begin", f + 2), At("end", f + 2)}));
    EXPECT_EQ(Marks(), At("quick true", f + 2));
}

TEST_F(EngineRoutines, AnInactiveBehaviourRefusesAndAnUnstartedRoutineIsCollected) {
    std::weak_ptr<int> alive = SetRoutine("r", 1);
    worker->gameObject()->SetActive(false);
    EXPECT_EQ(ErrorOf("worker:StartCoroutine(r)"),
              "test:1: StartCoroutine: the game object 'Worker' is inactive");
    worker->gameObject()->SetActive(true);
    EXPECT_FALSE(alive.expired()) << "a refused routine stays unstarted";
    Run("worker:StartCoroutine(r)");
    EXPECT_EQ(events.size(), 1u);

    std::weak_ptr<int> never = SetRoutine("never", 1);
    Run("never = nil; collectgarbage(); collectgarbage()");
    EXPECT_TRUE(never.expired()) << "the collector frees a routine nobody started";
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(EngineRoutines, EndWithTheirBehaviourAndReleaseTheirWaiter) {
    std::weak_ptr<int> alive = SetRoutine("r", INT_MAX);
    Run(R"(
        coroutine.start(function()
            done = worker:StartCoroutine(r)
            coroutine.www(done)
            mark('resumed ' .. tostring(done.isDone))
        end)
    )");
    eng().RunFrames(3);
    EXPECT_EQ(Marks(), "");
    const int64_t f = engine::Time::frameCount();
    engine::Engine::DestroyImmediate(worker->gameObject());
    eng().RunFrames(1);
    EXPECT_TRUE(alive.expired()) << "the routine ended with its behaviour";
    EXPECT_EQ(events.size(), 1u);
    EXPECT_TRUE(Eval<bool>("done.isDone"));
    eng().RunFrames(1);
    EXPECT_EQ(Marks(), At("resumed true", f + 1)) << "it goes on in the frame after the end";
}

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
    // Error values that are not text read as they do everywhere else.
    Run(R"(
        coroutine.start(function() error(setmetatable({}, {__tostring = function() return 'as text' end})) end)
        coroutine.start(function() coroutine.step(); error({}) end)
        coroutine.start(function() error(setmetatable({}, {__tostring = function() error('no') end})) end)
    )");
    eng().RunFrames(2);
    EXPECT_TRUE(LoggedContaining("as text\nstack traceback:"));
    EXPECT_TRUE(LoggedContaining("(error object is a table value)\nstack traceback:"));
    EXPECT_TRUE(LoggedContaining("(error object is not a string)\nstack traceback:"));
    EXPECT_EQ(lua_gettop(L()), 0);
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
    InstallScriptRoutines(*lua, other->AddComponent<engine::ScriptComponent>());
    Run("coroutine.start(function() coroutine.wait(1) end)");
    lua.reset();
    eng().RunFrames(60);
}

}  // namespace
}  // namespace keel::testing
