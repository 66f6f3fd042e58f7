// The tween components from Lua: classes and fields as scripts see them, a script callback on
// completion (absent, or failing with an error that is logged), the pulse and the controls of
// a PropertyTween.
#include "shell/ui/tween_components_lua.h"

#include <gtest/gtest.h>

#include "platform/luahost/engine_types.h"
#include "platform/tween/property_tween.h"
#include "platform/tween/tween_lua.h"
#include "platform/uikit/uikit_lua.h"
#include "shell/ui/tween_scale.h"
#include "tests/platform/luahost/lua_scripting.h"
#include "tests/shell/ui/ui_fixture.h"

namespace keel::testing {
namespace {

using engine::Vec3;

// The fixture joins a UI scene with a Lua state. The constructor registers the engine types, the
// tweens, the UI kit and the tween components, then publishes the panel as a global, so scripts
// and C++ checks work on one and the same object.
class TweenComponentsLua : public UiTest, public LuaScripting {
protected:
    TweenComponentsLua() : UiTest(0.25) {
        luahost::RegisterEngineTypes(lua.L());
        tween::RegisterTweenLua(lua.L());
        uikit::RegisterUikitLua(lua.L());
        shell::RegisterTweenComponentsLua(lua.L());
        panel = AddUi("Panel", {640, 360}, {200, 100});
        Global("panel", panel);
    }
    Vec3 scale() const { return panel->transform()->localScale(); }

    engine::GameObject* panel = nullptr;
};

TEST_F(TweenComponentsLua, CallbacksRunOnCompletion) {
    RunLua(R"(
        log = {}
        pop = panel:AddComponent("TweenScale")
        pop.startValue = Engine.Vec3.New(0.5, 0.5, 1)
        pop.duration = 0.5
        pop.loopway = Tween.LoopType.Yoyo
    )");
    // Setting a loop type does not touch the loop count, so this tween still plays once.
    EXPECT_EQ(Eval<int>("pop.loops"), 1);
    eng().Tick();
    EXPECT_TRUE(Eval<bool>("pop.tw ~= nil and pop.rect == panel.transform"));
    RunLua("pop:PlayBackAnim(function() log[#log + 1] = 'back' end)");
    // Two frames of 0.25 s cover the duration of 0.5 s, so the backward tween ends here and its
    // callback runs.
    eng().RunFrames(2);
    EXPECT_EQ(scale(), (Vec3{0.5f, 0.5f, 1}));
    EXPECT_EQ(Eval<std::string>("table.concat(log, ' ')"), "back");

    RunLua("pop:PlayForaward()");  // no callback
    eng().RunFrames(2);
    EXPECT_EQ(scale(), (Vec3{1, 1, 1}));

    RunLua("pop:PlayForaward(function() error('boom') end)");
    eng().RunFrames(2);  // the error is logged, the frame goes on
    EXPECT_TRUE(LoggedContaining("boom"));
    // A callback that failed must leave the component usable: the next play still completes and
    // calls back.
    RunLua("pop:PlayForaward(function() log[#log + 1] = 'again' end)");
    eng().RunFrames(2);
    EXPECT_EQ(Eval<std::string>("table.concat(log, ' ')"), "back again");
}

TEST_F(TweenComponentsLua, PulseAndPropertyTweenControls) {
    RunLua(R"(
        pulse = panel:AddComponent("UGUIDoScale")
        pulse.m_scaleTime = 0.25
    )");
    eng().Tick();
    // The legs are up, hold, down and rest. m_scaleTime sets both scaling legs, so 0.25 counts
    // twice and the cycle lasts 0.9 s.
    EXPECT_FLOAT_EQ(Eval<float>("pulse.quence:Duration(false)"), 0.25f + 0.1f + 0.25f + 0.3f);
    RunLua("pulse:updateInfo(Engine.Vec3.New(1, 1, 1), Engine.Vec3.New(2, 2, 1), 0.25, 0, 0.25)");
    // One frame is as long as the new upward leg of 0.25 s, so it ends exactly at the peak.
    eng().Tick();
    EXPECT_EQ(scale(), (Vec3{2, 2, 1}));
    RunLua("pulse:ShowAnim(false)");
    EXPECT_EQ(scale(), (Vec3{1, 1, 1}));

    RunLua(R"(
        local go = Engine.GameObject.New("Badge", true)
        prop = go:AddComponent("PropertyTween")
        prop.property = Tween.TweenedProperty.LocalPosition
        prop.toVector = Engine.Vec3.New(8, 0, 0)
        prop.ease = Tween.Ease.Linear
        prop.autoPlay = false
        util = go:AddComponent("TweenAnimationUtil")
        badge = go
    )");
    // The util looks up its PropertyTween during this frame. With autoPlay off the badge stays
    // where it is until DOPlay.
    eng().Tick();
    RunLua("util:DOPlay()");
    eng().RunFrames(2);
    // Half of the one-second run from 0 to 8.
    EXPECT_FLOAT_EQ(Eval<float>("badge.transform.localPosition.x"), 4);
    RunLua("util:putTempDuration(0.25)");
    EXPECT_FLOAT_EQ(Eval<float>("util:loadTempDuration()"), 0.25f);
    EXPECT_FLOAT_EQ(Eval<float>("prop.duration"), 0.25f);
    // The shorter duration counts from the current 4, so a single frame covers the rest of the way
    // to 8.
    eng().Tick();
    EXPECT_FLOAT_EQ(Eval<float>("badge.transform.localPosition.x"), 8);
    EXPECT_FALSE(Eval<bool>("prop:IsPlaying()"));
}

}  // namespace
}  // namespace keel::testing
