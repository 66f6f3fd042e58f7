/*
 * Drives tweens through their Lua bindings: a script sets them up over Lua globals, C++ steps the
 * engine a quarter second per frame, and small Lua expressions read the globals back. Getters,
 * setters and callbacks are Lua functions called as the tweens advance. State is kept in globals
 * so that later chunks and expressions can see it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/game_object.h"
#include "platform/luahost/engine_types.h"
#include "platform/luahost/luahost.h"
#include "platform/tween/tween_lua.h"
#include "tests/platform/luahost/lua_scripting.h"
#include "tests/platform/tween/tween_fixture.h"

namespace keel::tween {
namespace {

// Bases are built in this order and torn down in reverse, so the Lua side goes away while the
// engine fixture still exists.
class TweenLua : public testing::TweenTest, public testing::LuaScripting {
protected:
    TweenLua() {
        luahost::RegisterEngineTypes(lua.L());
        RegisterTweenLua(lua.L());
    }
};

TEST_F(TweenLua, ChainedFloatTweenWithCallbacks) {
    RunLua(R"(
        x, events = 0, {}
        t = Tween.Tweens.To(function() return x end, function(v) x = v end, 10, 1)
            :SetEase(Tween.Ease.Linear)
            :SetId("slide")
            :OnStart(function() events[#events + 1] = "start" end)
            :OnComplete(function() events[#events + 1] = "complete" end)
        same = t:SetDelay(0) == t
    )");
    // A chained setter hands Lua a value equal to the tween it was called on, which is what lets
    // the calls be strung together.
    EXPECT_TRUE(Eval<bool>("same"));
    eng().RunFrames(2);
    EXPECT_FLOAT_EQ(Eval<float>("x"), 5);
    EXPECT_TRUE(Eval<bool>("t:IsPlaying()"));
    EXPECT_EQ(Eval<int>("#Tween.Tweens.TweensById('slide')"), 1);
    eng().RunFrames(2);
    EXPECT_EQ(Eval<float>("x"), 10);
    EXPECT_EQ(Eval<std::string>("table.concat(events, ',')"), "start,complete");
    EXPECT_FALSE(Eval<bool>("t:IsActive()"));
}

TEST_F(TweenLua, SequenceOfVectorTweensAndCallbacks) {
    RunLua(R"(
        p, n = {x = 0, y = 0, z = 0}, 0
        s = Tween.Tweens.Sequence()
        s:Append(Tween.Tweens.ToVec3(function() return p end, function(v) p = v end,
                                     {x = 4, y = 0, z = 0}, 0.5):SetEase(Tween.Ease.Linear))
         :AppendCallback(function() n = n + 1 end)
         :AppendInterval(0.25)
         :SetLoops(2, Tween.LoopType.Yoyo)
        isSequence = s:Duration(false) == 0.75 and s:Duration() == 1.5
    )");
    EXPECT_TRUE(Eval<bool>("isSequence"));
    eng().Tick();
    EXPECT_FLOAT_EQ(Eval<float>("p.x"), 2);
    // One pass is 0.5 + 0.25 = 0.75 s. Six frames in all make 1.5 s, out and back; on the way back
    // the interval comes first, then x falls from 4 to 0.
    eng().RunFrames(5);
    EXPECT_EQ(Eval<float>("p.x"), 0);  // back again
    EXPECT_EQ(Eval<int>("n"), 2);      // passed going out and again coming back
}

TEST_F(TweenLua, ShakePunchJumpAndKillByTarget) {
    engine::GameObject::Create("Box");
    RunLua(R"(
        box = Engine.GameObject.Find("Box")
        p = {x = 1, y = 1, z = 0}
        get, set = function() return p end, function(v) p = v end
        Tween.Tweens.Shake(get, set, 0.5, 3):SetTarget(box)
        Tween.Tweens.Punch(get, set, {x = 0, y = 2, z = 0}, 0.5, 1, 0):SetTarget(box)
        j = Tween.Tweens.Jump(get, set, {x = 5, y = 1, z = 0}, 2, 1, 1)
        count = #Tween.Tweens.TweensByTarget(box)
    )");
    EXPECT_EQ(Eval<int>("count"), 2);
    // Only the shake and the punch carry the box as target, so the jump survives. No frame has run
    // yet, so it starts from the untouched p.
    EXPECT_EQ(Eval<int>("Tween.Tweens.Kill(box)"), 2);
    EXPECT_EQ(Eval<int>("Tween.Tweens.ActiveCount()"), 1);
    eng().RunFrames(4);
    EXPECT_EQ(Eval<float>("p.x"), 5);
    EXPECT_EQ(Eval<float>("p.y"), 1);
}

TEST_F(TweenLua, IntegerTweenRotationAndDefaults) {
    RunLua(R"(
        seen = {}
        Tween.Tweens.defaultEase = Tween.Ease.Linear
        Tween.Tweens.ToInt(function() return 0 end, function(v) seen[#seen + 1] = v end, 4, 1)
        q = {x = 0, y = 0, z = 0, w = 1}
        r = Tween.Tweens.ToRotation(function() return q end, function(v) q = v end,
                                    {x = 0, y = 0, z = 360}, 1, Tween.RotateMode.FastBeyond360)
        loops = Tween.LoopType.Incremental
        label = "..."
        Tween.Tweens.ToText(function() return label end, function(t) label = t end, "Ready", 1)
    )");
    EXPECT_EQ(Eval<int>("Tween.Tweens.defaultEase"), static_cast<int>(Ease::Linear));
    eng().RunFrames(2);
    EXPECT_NEAR(Eval<float>("math.abs(q.z)"), 1, 1e-5f);  // half of 360: 180 about z
    eng().RunFrames(2);
    // The setter runs once a frame and is not given the start value: 4 over 1 s adds one each
    // quarter second.
    EXPECT_EQ(Eval<std::string>("table.concat(seen, ',')"), "1,2,3,4");
    EXPECT_EQ(Eval<int>("loops"), 2);
    EXPECT_EQ(Eval<std::string>("label"), "Ready");
}

TEST_F(TweenLua, ALuaErrorInACallbackIsLoggedAndTheTweenGoesOn) {
    RunLua(R"(
        x = 0
        t = Tween.Tweens.To(function() return x end, function(v) x = v end, 1, 0.5)
        t:OnUpdate(function() error("boom") end)
    )");
    eng().RunFrames(2);
    EXPECT_EQ(Eval<float>("x"), 1);
    bool logged = false;
    // Lua puts the source position before an error's text, so the message is searched for the
    // word, not compared whole.
    for (auto& l : logs) logged = logged || l.second.find("boom") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(TweenLua, KillInsideItsOwnCallbackAndControlFromLua) {
    RunLua(R"(
        x, kills = 0, 0
        t = Tween.Tweens.To(function() return x end, function(v) x = v end, 1, 1)
            :SetEase(Tween.Ease.Linear):SetAutoKill(false)
            :OnKill(function() kills = kills + 1 end)
        t:OnUpdate(function() if x >= 0.5 then t:Kill() end end)
    )");
    eng().RunFrames(4);
    // The update callback sees the value just set: at 0.25 s x is too small, at 0.5 s it kills the
    // tween, and the two remaining frames change nothing.
    EXPECT_EQ(Eval<float>("x"), 0.5f);
    EXPECT_EQ(Eval<int>("kills"), 1);
    RunLua(R"(
        y = 0
        u = Tween.Tweens.To(function() return y end, function(v) y = v end, 1, 1)
            :SetEase(Tween.Ease.Linear):SetAutoKill(false)
        u:Goto(0.5, false)
    )");
    // Goto writes the value at once, without a frame, and false leaves the tween paused.
    EXPECT_EQ(Eval<float>("y"), 0.5f);
    EXPECT_FALSE(Eval<bool>("u:IsPlaying()"));
    RunLua("u:Complete()");
    // Complete works on the paused tween too and sets the end value straight away.
    EXPECT_EQ(Eval<float>("y"), 1);
    EXPECT_TRUE(Eval<bool>("u:IsComplete()"));
}

}  // namespace
}  // namespace keel::tween
