// The tween components on the manual clock (a quarter second a frame): the family's start,
// forward and backward tweens, completion first, loops, the disable/enable reset, the objects
// shown after a slide, the scale pulse and its controls, and the controls of a PropertyTween.
#include "shell/ui/tween_components.h"

#include <gtest/gtest.h>

#include "platform/engine/instantiate.h"
#include "platform/engine/scene_layout.h"
#include "platform/tween/property_tween.h"
#include "platform/tween/tweens.h"
#include "shell/ui/tween_animation_util.h"
#include "shell/ui/tween_color.h"
#include "shell/ui/tween_position.h"
#include "shell/ui/tween_rotate.h"
#include "shell/ui/tween_scale.h"
#include "shell/ui/ugui_do_scale.h"
#include "tests/shell/ui/ui_fixture.h"

namespace keel::testing {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec3;
using shell::TweenColor;
using shell::TweenPosition;
using shell::TweenRotate;
using shell::TweenScale;
using shell::UGUIDoScale;

// Vectors within float rounding of each other (rotations go through quaternions).
void ExpectNear(Vec3 a, Vec3 b) {
    // The comparison is per component and knows nothing of angles wrapping round: 359.9999 against
    // 0 would fail although the rotations are nearly the same.
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}

// The fixture puts one panel on the canvas and advances 0.25 s a frame, so a tween with the
// default duration of one second takes four frames. Tests add components to the panel, step the
// clock and read the panel's transform; completion callbacks leave their names in a shared list.
class TweenComponents : public UiTest {
protected:
    TweenComponents() : UiTest(0.25) {
        shell::RegisterTweenComponents();
        panel = AddUi("Panel", {640, 360}, {200, 100});
    }
    // A family member on the panel with a straight-line curve, so times map to values by hand.
    template <class T>
    T* AddLinear() {
        T* t = panel->AddComponent<T>();
        // The curve can still be replaced here because the component creates its first tween only
        // at its start, in the next frame, or when a test plays it. With this line half the time
        // gives half the change.
        t->curve = tween::AnimationCurve::Linear(0, 0, 1, 1);
        return t;
    }
    // Read through the member at each call, so it follows a test that points panel at another
    // object.
    engine::Transform* tr() const { return panel->transform(); }
    tween::TweenCallback Note(std::string name) {
        // The name is copied into the callback, but the fixture is captured by pointer, so the
        // callback must run while the fixture lives.
        return [this, name] { events.push_back(name); };
    }

    GameObject* panel = nullptr;
    // Completion callbacks in the order they ran; a callback that ran twice would show up as a
    // second entry.
    std::vector<std::string> events;
};

TEST_F(TweenComponents, TweenScaleWithDefaultsCompletesAfterOneSecondChangingNothing) {
    auto* t = panel->AddComponent<TweenScale>();
    EXPECT_EQ(t->loops, 1);
    EXPECT_EQ(t->duration, 1.0f);
    EXPECT_EQ(t->delay, 0.0f);
    EXPECT_FALSE(t->tw);  // the first enabling does nothing
    eng().Tick();         // Start: the forward tween, first step
    ASSERT_TRUE(t->tw);
    // A reference of its own keeps the tween open to questions after it has completed and been
    // killed.
    tween::TweenRef first = t->tw;
    // Counting begins at 2 because the frame that ran the start already made the first step: four
    // frames of 0.25 s make the full second.
    for (int frame = 2; frame <= 4; ++frame) {
        eng().Tick();
        EXPECT_EQ(tr()->localScale(), (Vec3{1, 1, 1}));
    }
    EXPECT_TRUE(first->IsComplete());
    EXPECT_FALSE(first->IsActive());  // killed once complete
}

TEST_F(TweenComponents, StartJumpsToStartValueAndPlaysForward) {
    // One row per kind of tween. The functions read panel when they are called, not when the table
    // is built, so they act on the object the loop has just made.
    struct Case {
        const char* name;
        std::function<void()> add;
        std::function<void()> expectStart, expectMiddle, expectEnd;
    };
    const Vec3 from{10, 20, 0}, to{30, 40, 0};
    Case cases[] = {
        {"position",
         [&] {
             auto* t = AddLinear<TweenPosition>();
             t->startValue = from;
             t->endValue = to;
         },
         [&] { EXPECT_EQ(tr()->localPosition(), from); },
         [&] {
             // Halfway from (10, 20) to (30, 40) on a straight line.
             EXPECT_EQ(tr()->localPosition(), (Vec3{20, 30, 0}));
         },
         [&] { EXPECT_EQ(tr()->localPosition(), to); }},
        {"scale",
         [&] {
             auto* t = AddLinear<TweenScale>();
             t->startValue = {0, 0, 1};
             t->endValue = {2, 2, 1};
         },
         [&] {
             EXPECT_EQ(tr()->localScale(), (Vec3{0, 0, 1}));
         },
         [&] {
             EXPECT_EQ(tr()->localScale(), (Vec3{1, 1, 1}));
         },
         [&] {
             EXPECT_EQ(tr()->localScale(), (Vec3{2, 2, 1}));
         }},
        {"rotation",
         [&] {
             // startValue keeps its default of no rotation, so the middle of the way to 90 degrees
             // is 45.
             auto* t = AddLinear<TweenRotate>();
             t->endValue = {0, 0, 90};
         },
         [&] {
             ExpectNear(tr()->localEulerAngles(), {0, 0, 0});
         },
         [&] {
             ExpectNear(tr()->localEulerAngles(), {0, 0, 45});
         },
         [&] {
             ExpectNear(tr()->localEulerAngles(), {0, 0, 90});
         }},
        {"image colour",
         [&] {
             auto* image = panel->AddComponent<uikit::Image>();
             auto* t = AddLinear<TweenColor>();
             t->startValue = {0, 0, 0, 1};
             t->endValue = {1, 0.5f, 0, 1};
             // The image is already on the panel, yet the handle stays empty until the component's
             // start looks for it.
             EXPECT_EQ(t->img.Get(), nullptr);  // found at start
             (void)image;
         },
         [&] {
             EXPECT_EQ(panel->GetComponent<uikit::Image>()->color(), (Color{0, 0, 0, 1}));
         },
         [&] {
             // Each channel moves on its own: red from 0 to 1 is at 0.5, green from 0 to 0.5 is at
             // 0.25, and alpha stays at 1.
             EXPECT_EQ(panel->GetComponent<uikit::Image>()->color(), (Color{0.5f, 0.25f, 0, 1}));
         },
         [&] {
             EXPECT_EQ(panel->GetComponent<uikit::Image>()->color(), (Color{1, 0.5f, 0, 1}));
         }},
        {"canvas group alpha",
         [&] {
             // There is no Image on this panel, so the colour tween drives the group's alpha
             // instead, and the alpha channel is the one that matters here.
             panel->AddComponent<uikit::CanvasGroup>();
             auto* t = AddLinear<TweenColor>();
             t->startValue = {1, 1, 1, 0};
         },
         [&] { EXPECT_EQ(panel->GetComponent<uikit::CanvasGroup>()->alpha, 0.0f); },
         [&] { EXPECT_EQ(panel->GetComponent<uikit::CanvasGroup>()->alpha, 0.5f); },
         [&] { EXPECT_EQ(panel->GetComponent<uikit::CanvasGroup>()->alpha, 1.0f); }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object for each row keeps the components and the final values of the previous
        // row out of this one.
        panel = AddUi(c.name, {640, 360}, {200, 100});
        c.add();
        eng().Tick();  // Start, and the first quarter
        // Two frames are half of the default second, which is where expectMiddle looks.
        eng().Tick();
        c.expectMiddle();
        eng().RunFrames(2);
        c.expectEnd();
        // Enabled again after a disable: back to startValue, forward again.
        auto* family = panel->GetComponent<shell::TweenFamily>();
        // The tween has already completed, so disabling has nothing left to finish. The lookup by
        // the base type works for every row.
        family->setEnabled(false);
        family->setEnabled(true);
        // Checked before any frame runs: the jump back to startValue happens inside the enabling
        // itself.
        c.expectStart();
        eng().RunFrames(4);
        c.expectEnd();
    }
}

TEST_F(TweenComponents, LoopsOfOneIgnoreTheLoopType) {
    auto* once = AddLinear<TweenScale>();
    once->endValue = {2, 2, 2};
    once->duration = 0.5f;
    once->loopway = tween::LoopType::Yoyo;
    // The duration of 0.5 s is over after two frames.
    eng().RunFrames(2);
    EXPECT_EQ(tr()->localScale(), (Vec3{2, 2, 2}));
    EXPECT_FALSE(once->tw->IsActive());  // played once, done
    // Two more frames would be enough for a return leg, so a scale still at 2 shows that there is
    // none.
    eng().RunFrames(2);
    EXPECT_EQ(tr()->localScale(), (Vec3{2, 2, 2}));

    once->loops = 2;  // now the loop type counts: there and back
    once->startValue = {1, 1, 1};
    // PlayForaward begins at the current scale, not at startValue. Without this line the tween
    // would run from 2 to 2 and show nothing.
    tr()->setLocalScale({1, 1, 1});
    once->PlayForaward(nullptr);
    // Each of the two loops lasts the full 0.5 s, so the first ends at 2 and the second brings the
    // scale back to 1.
    eng().RunFrames(2);
    EXPECT_EQ(tr()->localScale(), (Vec3{2, 2, 2}));
    eng().RunFrames(2);
    EXPECT_EQ(tr()->localScale(), (Vec3{1, 1, 1}));
    EXPECT_FALSE(once->tw->IsActive());
}

TEST_F(TweenComponents, PlayForawardCompletesTheRunningTweenFirst) {
    auto* t = AddLinear<TweenPosition>();
    t->endValue = {100, 0, 0};
    eng().RunFrames(2);
    EXPECT_EQ(tr()->localPosition(), (Vec3{50, 0, 0}));

    // The running tween took its target when it was created, so this changes the next tween and
    // not the current one, which still aims at 100.
    t->endValue = {200, 0, 0};
    t->PlayForaward(Note("first"));  // the start's tween jumps to 100, then 100 -> 200
    // No frame has run since the call: the completion happens inside PlayForaward, and the new
    // tween takes the completed position as its beginning.
    EXPECT_EQ(tr()->localPosition(), (Vec3{100, 0, 0}));
    // Half of the way from 100 to 200.
    eng().RunFrames(2);
    EXPECT_EQ(tr()->localPosition(), (Vec3{150, 0, 0}));

    t->endValue = {300, 0, 0};
    t->PlayForaward(Note("second"));  // completes the running one: its callback runs
    EXPECT_EQ(tr()->localPosition(), (Vec3{200, 0, 0}));
    EXPECT_EQ(events, (std::vector<std::string>{"first"}));
    // The second tween covers 200 to 300 in its full second. "first" must not appear again, since
    // its tween was finished by the call above.
    eng().RunFrames(4);
    EXPECT_EQ(tr()->localPosition(), (Vec3{300, 0, 0}));  // not reset to startValue first
    EXPECT_EQ(events, (std::vector<std::string>{"first", "second"}));
}

TEST_F(TweenComponents, PlayedBeforeItsStartTheScriptsTweenIsTheOnlyOne) {
    auto* t = AddLinear<TweenPosition>();
    // This value would give a replay away: a start that jumped to -50 and played to 100 would
    // stand at 25 after half a second, not at 50.
    t->startValue = {-50, 0, 0};
    t->endValue = {100, 0, 0};
    t->PlayForaward(Note("done"));  // from the layout's position, 0
    eng().RunFrames(2);             // the start replays nothing
    EXPECT_EQ(tr()->localPosition(), (Vec3{50, 0, 0}));
    eng().RunFrames(2);
    EXPECT_EQ(tr()->localPosition(), (Vec3{100, 0, 0}));
    EXPECT_EQ(events, (std::vector<std::string>{"done"}));
    // A second tween created by the start and left running would be counted here.
    EXPECT_EQ(tween::Tweens::ActiveCount(), 0);
}

TEST_F(TweenComponents, PlayBackAnimGoesToStartValueWithoutDelay) {
    auto* scale = AddLinear<TweenScale>();
    scale->startValue = {0, 0, 0};
    scale->delay = 0.5f;
    // The delay of 0.5 s takes two frames and the tween of one second takes four.
    eng().RunFrames(6);  // delay, then to (1, 1, 1)
    EXPECT_EQ(tr()->localScale(), (Vec3{1, 1, 1}));
    scale->PlayBackAnim(Note("closed"));
    // From 1 to 0, half the time gives 0.5. If the delay applied to the way back too, the scale
    // would still be 1 here.
    eng().RunFrames(2);
    EXPECT_EQ(tr()->localScale(), (Vec3{0.5f, 0.5f, 0.5f}));  // no delay
    eng().RunFrames(2);
    EXPECT_EQ(tr()->localScale(), (Vec3{0, 0, 0}));
    EXPECT_EQ(events, (std::vector<std::string>{"closed"}));

    // TweenColor completes a running forward tween before going back.
    GameObject* badge = AddUi("Badge", {100, 100}, {10, 10});
    auto* image = badge->AddComponent<uikit::Image>();
    auto* colour = badge->AddComponent<TweenColor>();
    // AddLinear works on the panel only, so the badge gets its straight-line curve by hand.
    colour->curve = tween::AnimationCurve::Linear(0, 0, 1, 1);
    colour->startValue = {0, 0, 0, 1};
    // This stops halfway through the tween of the start, so the next call again has a running
    // tween to complete.
    eng().RunFrames(2);
    colour->PlayForaward(Note("shown"));
    eng().Tick();
    colour->PlayBackAnim(Note("hidden"));
    // The colour is read before the next frame. The forward tween is completed inside
    // PlayBackAnim, which puts the image at its end colour and runs "shown" ahead of "hidden".
    EXPECT_EQ(image->color(), (Color{1, 1, 1, 1}));
    EXPECT_EQ(events.back(), "shown");
    // A full second from white back to startValue.
    eng().RunFrames(4);
    EXPECT_EQ(image->color(), (Color{0, 0, 0, 1}));
    EXPECT_EQ(events.back(), "hidden");
}

TEST_F(TweenComponents, DisablingResetsThenCompletes) {
    auto* rotate = AddLinear<TweenRotate>();
    rotate->endValue = {0, 0, 90};
    // Played before the start, so this is the one tween on the panel and its callback belongs to
    // the tween that the disabling completes.
    rotate->PlayForaward(Note("done"));
    eng().RunFrames(2);
    ExpectNear(tr()->localEulerAngles(), {0, 0, 45});
    panel->SetActive(false);  // zero, then the completion sets endValue and its actions run
    // The order decides the result: the reset comes first and the completion last, so the panel
    // ends at 90 degrees and not at zero.
    ExpectNear(tr()->localEulerAngles(), {0, 0, 90});
    EXPECT_EQ(events, (std::vector<std::string>{"done"}));

    // An endless tween is not completed: the reset stays.
    GameObject* other = AddUi("Pulse", {100, 100}, {10, 10});
    auto* scale = other->AddComponent<TweenScale>();
    scale->endValue = {2, 2, 2};
    // A negative count repeats for ever, so there is no end state that a completion could jump to.
    scale->loops = -1;
    eng().RunFrames(2);
    // This tween keeps the default curve, so the check asks only that the scale has moved, not how
    // far.
    EXPECT_NE(other->transform()->localScale(), (Vec3{1, 1, 1}));
    scale->setEnabled(false);
    EXPECT_EQ(other->transform()->localScale(), (Vec3{1, 1, 1}));
    // Though never completed, the tween must be gone, otherwise it would write over the reset in
    // later frames.
    EXPECT_FALSE(scale->tw->IsActive());
    eng().RunFrames(2);
    EXPECT_EQ(other->transform()->localScale(), (Vec3{1, 1, 1}));
}

TEST_F(TweenComponents, OnFinishObjectsHideWhileTheSlidePlays) {
    GameObject* close = AddUi("Close", {100, 100}, {10, 10}, panel);
    // Unlike the close button, the title is not a child of the panel: the list may name objects
    // elsewhere in the scene.
    GameObject* title = AddUi("Title", {100, 100}, {10, 10});
    auto* slide = AddLinear<TweenPosition>();
    slide->startValue = {0, -100, 0};
    slide->onFinishOb = {close, title};
    eng().Tick();  // Start: hidden until the tween completes
    EXPECT_FALSE(close->activeSelf());
    EXPECT_FALSE(title->activeSelf());
    // Together with the frame above this makes the one second of the slide.
    eng().RunFrames(3);
    EXPECT_TRUE(close->activeSelf());
    EXPECT_TRUE(title->activeSelf());

    // With a script callback both run: the objects come back, then the callback.
    slide->PlayForaward(
        [&] { events.push_back(close->activeSelf() ? "callback after showing" : "callback"); });
    // Hidden again by the call itself, before any frame.
    EXPECT_FALSE(close->activeSelf());
    eng().RunFrames(4);
    EXPECT_TRUE(title->activeSelf());
    // The callback chose this text from the button's state at the moment it ran, which proves the
    // order of the two actions.
    EXPECT_EQ(events, (std::vector<std::string>{"callback after showing"}));

    // The backward tween leaves them alone.
    slide->PlayBackAnim(nullptr);
    // PlayForaward hid the button at this same point after its call; the way back does not.
    EXPECT_TRUE(close->activeSelf());
}

TEST_F(TweenComponents, LayoutsConfigureThemAndCopiesKeepTheirSettings) {
    std::string error;
    auto layout = engine::SceneLayout::Parse(R"({"name": "Window", "rect": {}, "components": [
        {"type": "TweenPosition", "fields": {"startValue": [0, -40, 0], "endValue": [0, 0, 0],
            "duration": 0.5, "loops": 2, "loopway": "Yoyo", "delay": 0.25,
            "curve": [[0, 0, 1, 1], [1, 1, 1, 1]], "onFinishOb": [{"node": 1}]}},
        {"type": "UGUIDoScale", "fields": {"m_to": [1.1, 1.1, 1], "m_waitTime": 0}}],
        "children": [{"name": "Close", "rect": {}}]})",
                                             &error);
    ASSERT_TRUE(layout) << error;
    GameObject* window = layout->Build(canvas->transform(), false);
    // Copied before the first frame, so the settings are taken over before either component has
    // started or moved anything.
    GameObject* copy = engine::Instantiate(*window, canvas->transform(), false);
    for (GameObject* go : {window, copy}) {
        SCOPED_TRACE(go == window ? "built" : "copied");
        auto* slide = go->GetComponent<TweenPosition>();
        ASSERT_TRUE(slide);
        EXPECT_EQ(slide->startValue, (Vec3{0, -40, 0}));
        EXPECT_EQ(slide->loops, 2);
        EXPECT_EQ(slide->loopway, tween::LoopType::Yoyo);
        EXPECT_EQ(slide->curve.keys().size(), 2u);
        ASSERT_EQ(slide->onFinishOb.size(), 1u);
        // The reference must lead to the Close under the same window. A copy that kept pointing at
        // the built window's button would fail here.
        EXPECT_EQ(slide->onFinishOb[0].Get(), go->transform()->Find("Close")->gameObject());
        EXPECT_EQ(go->GetComponent<UGUIDoScale>()->m_to, (Vec3{1.1f, 1.1f, 1}));
    }
    // This frame uses up the delay of 0.25 s, so the slide stands at startValue with no movement
    // yet.
    eng().Tick();  // both start: the close buttons hide during the delay and the slide
    EXPECT_FALSE(copy->transform()->Find("Close")->gameObject()->activeSelf());
    EXPECT_EQ(copy->transform()->localPosition(), (Vec3{0, -40, 0}));
    eng().RunFrames(4);  // there (0.5 s) and back (0.5 s)
    EXPECT_TRUE(copy->transform()->Find("Close")->gameObject()->activeSelf());
    // Two Yoyo loops end where they began, so the final position is startValue and not endValue.
    // The button still comes back, because it waits for the last loop.
    EXPECT_EQ(copy->transform()->localPosition(), (Vec3{0, -40, 0}));
}

TEST_F(TweenComponents, UGUIDoScalePulses) {
    auto* pulse = panel->AddComponent<UGUIDoScale>();
    eng().Tick();
    ASSERT_TRUE(pulse->quence);
    // The parts are scaling up, holding, scaling down and resting before the next cycle.
    EXPECT_FLOAT_EQ(pulse->quence->Duration(false), 1.0f);  // 0.3 + 0.1 + 0.3 + 0.3
    EXPECT_EQ(pulse->quence->loops(), -1);
    // Goto reads the pulse at the seams between its parts without depending on the frame length:
    // up ends at 0.3, the hold at 0.4 and the way down at 0.7.
    pulse->quence->Goto(0.3f, true);
    EXPECT_EQ(tr()->localScale(), (Vec3{1.2f, 1.2f, 1}));
    pulse->quence->Goto(0.4f, true);
    EXPECT_EQ(tr()->localScale(), (Vec3{1.2f, 1.2f, 1}));
    pulse->quence->Goto(0.7f, true);
    EXPECT_EQ(tr()->localScale(), (Vec3{1, 1, 1}));
    // One full cycle of 1.0 s plus the upward leg of 0.3 s, so the endless sequence stands at the
    // peak again.
    pulse->quence->Goto(1.3f, true);  // the second cycle
    EXPECT_EQ(tr()->localScale(), (Vec3{1.2f, 1.2f, 1}));

    // New values: the scale jumps to from, the old pulse ends, a new one plays on frames.
    tween::SequenceRef old = pulse->quence;
    pulse->updateInfo({0.5f, 0.5f, 1}, {2, 2, 1}, 0.25f, 0.25f, 0.5f);
    EXPECT_EQ(tr()->localScale(), (Vec3{0.5f, 0.5f, 1}));
    EXPECT_FALSE(old->IsActive());
    EXPECT_EQ(pulse->m_scaleTime, 0.25f);
    // The times are 0.25 s for each scaling leg, 0.25 s for the hold and 0.5 s for the rest, so
    // each of these three frames covers exactly one part.
    eng().Tick();
    EXPECT_EQ(tr()->localScale(), (Vec3{2, 2, 1}));
    eng().Tick();  // hold at to
    EXPECT_EQ(tr()->localScale(), (Vec3{2, 2, 1}));
    eng().Tick();
    EXPECT_EQ(tr()->localScale(), (Vec3{0.5f, 0.5f, 1}));

    // ShowAnim(false): scale one whatever m_from is, and held there.
    pulse->ShowAnim(false);
    EXPECT_EQ(tr()->localScale(), (Vec3{1, 1, 1}));
    // If the sequence were still running, these frames would write its own values over the scale
    // of one.
    eng().RunFrames(3);
    EXPECT_EQ(tr()->localScale(), (Vec3{1, 1, 1}));
    pulse->ShowAnim(true);  // resumes where the sequence was: holding at from, then up
    // The sequence stopped at 0.75 s of a 1.25 s cycle: two frames finish the rest and the third
    // plays the whole upward leg to 2.
    eng().RunFrames(3);
    EXPECT_EQ(tr()->localScale(), (Vec3{2, 2, 1}));
}

TEST_F(TweenComponents, TweenAnimationUtilControlsThePropertyTween) {
    auto* property = panel->AddComponent<tween::PropertyTween>();
    property->toVector = {3, 3, 3};
    property->ease = tween::Ease::Linear;
    // Without this the tween could begin by itself, and the values below would no longer count
    // from DOPlay.
    property->autoPlay = false;
    auto* util = panel->AddComponent<shell::TweenAnimationUtil>();
    eng().Tick();
    EXPECT_EQ(util->propertyTween.Get(), property);
    util->DOPlay();
    // From 1 to 3 in one second, so half the time gives 2.
    eng().RunFrames(2);
    EXPECT_EQ(tr()->localScale(), (Vec3{2, 2, 2}));
    util->DOPause();
    eng().RunFrames(2);
    EXPECT_EQ(tr()->localScale(), (Vec3{2, 2, 2}));
    util->DORest(false);  // from where it began
    // The scale is back at its beginning within the call, before any frame.
    EXPECT_EQ(tr()->localScale(), (Vec3{1, 1, 1}));
    // No DOPlay is needed after DORest: these frames move the scale to 2 again, which is the
    // beginning of the next step.
    eng().RunFrames(2);
    util->putTempDuration(0.5f);  // from here (2) to 3 in half a second
    EXPECT_FLOAT_EQ(util->loadTempDuration(), 0.5f);
    // Half of the remaining way from 2 to 3, since one frame is half of the new duration.
    eng().Tick();
    EXPECT_EQ(tr()->localScale(), (Vec3{2.5f, 2.5f, 2.5f}));
    // With true the current 2.5 becomes the beginning, and the duration set above stays: one frame
    // covers half of the last 0.5.
    util->DORest(true);  // from the current state: 2.5 to 3 over 0.5 s
    eng().Tick();
    EXPECT_EQ(tr()->localScale(), (Vec3{2.75f, 2.75f, 2.75f}));

    // Without a PropertyTween: a warning, nothing done.
    GameObject* bare = AddUi("Bare", {100, 100}, {10, 10});
    auto* lonely = bare->AddComponent<shell::TweenAnimationUtil>();
    eng().Tick();
    lonely->DOPlay();
    // With nothing to read the duration from, the result is zero.
    EXPECT_EQ(lonely->loadTempDuration(), 0.0f);
    EXPECT_TRUE(LoggedContaining("TweenAnimationUtil.DOPlay: Bare has no PropertyTween"));
}

}  // namespace
}  // namespace keel::testing
