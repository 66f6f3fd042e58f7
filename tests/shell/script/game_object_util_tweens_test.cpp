// GameObjectUtil's tweens and scroll views from Lua: shake defaults, punch joined, DOAnchorPos
// outside its sequence, To with a Lua setter, fades and colours by target kind, scroll to end.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/uikit/canvas.h"
#include "platform/uikit/image.h"
#include "platform/uikit/layout.h"
#include "platform/uikit/outline.h"
#include "platform/uikit/scroll_view.h"
#include "shell/script/game_object_util.h"
#include "tests/shell/script/ui_script_fixture.h"

using namespace keel;
using engine::GameObject;
using engine::RectTransform;

namespace {

// Builds an object whose transform is a RectTransform; the static_cast holds only because Create
// is asked for TransformKind::Rect. Without a parent the new object gets no SetParent call.
RectTransform* Rect(const char* name, GameObject* parent = nullptr) {
    GameObject* go = GameObject::Create(name, GameObject::TransformKind::Rect);
    if (parent) go->transform()->SetParent(parent->transform(), false);
    return static_cast<RectTransform*>(go->transform());
}

class GameObjectUtilTweens : public keel::testing::UiScriptTest {
protected:
    // The names matter as much as the pointers: the scripts below look these objects up as 'a' and
    // 'b'.
    GameObjectUtilTweens() {
        AddClient();
        a = Rect("a");
        b = Rect("b");
    }
    RectTransform *a, *b;
};

}  // namespace

TEST_F(GameObjectUtilTweens, ShakeAnchorPosTakesItsDefaultsForOmittedArguments) {
    // seq is a Lua global, so the later Run call can still ask whether the sequence is playing.
    ASSERT_EQ(Run("seq = GameObjectUtil.CreateDOTween() "
                  "GameObjectUtil.AppendShakeAnchorPos(seq, Engine.GameObject.Find('a').transform, 0.5)"),
              "");
    float largest = 0;
    bool fractional = false, vertical = false;
    // 24 frames of 0.02 s stop just short of the 0.5 s duration, so the samples are taken while
    // the shake runs.
    for (int i = 0; i < 24; ++i) {  // 0.48 s
        eng().RunFrames(1);
        const engine::Vec2 p = a->anchoredPosition();
        largest = std::max(largest, std::hypot(p.x, p.y));
        fractional |= p.x != std::floor(p.x);
        vertical |= p.y != 0;
    }
    EXPECT_GT(largest, 30.0f) << "a strength of 100";
    // Each axis may reach the strength of 100, so the bound is the diagonal, about 141.42, plus a
    // little for rounding.
    EXPECT_LE(largest, 100.0f * std::sqrt(2.0f) + 1e-3f);
    EXPECT_TRUE(fractional) << "no snapping";
    EXPECT_TRUE(vertical) << "both axes shake";
    // Frame 26 is at 0.52 s, past the end of the shake.
    eng().RunFrames(2);
    EXPECT_EQ(a->anchoredPosition(), (engine::Vec2{0, 0})) << "faded out back to the start";
    EXPECT_EQ(Run("assert(not GameObjectUtil.IsPlaying(seq))"), "") << "it lasts 0.5 s";
}

TEST_F(GameObjectUtilTweens, PunchIsJoinedAndDOAnchorPosIgnoresItsSequence) {
    // The sequence gets a 1 s move of a and a 0.5 s punch of b. DOAnchorPos is handed a second
    // sequence, other, but must move b without it.
    ASSERT_EQ(Run(R"(
        local a, b = Engine.GameObject.Find('a').transform, Engine.GameObject.Find('b').transform
        seq = GameObjectUtil.CreateDOTween()
        GameObjectUtil.AppendDOAnchorPosX(seq, a, 100, 1)
        GameObjectUtil.appendPunch(seq, b, 10, 0, 0, 0.5)
        other = GameObjectUtil.CreateDOTween()
        GameObjectUtil.DOAnchorPos(other, b, 10, 20, 1)
    )"),
              "");
    eng().RunFrames(1);
    EXPECT_EQ(Run("assert(GameObjectUtil.IsPlaying(seq))"), "");
    // After 30 frames the 0.5 s punch is over and the 1 s move is a little past halfway in time,
    // so x lies strictly between its ends.
    eng().RunFrames(29);  // 0.6 s
    EXPECT_GT(a->anchoredPosition().x, 0.0f);
    EXPECT_LT(a->anchoredPosition().x, 100.0f) << "the move still runs";
    // 1.2 s separates the two possible lengths: joined, the sequence ended at 1 s; appended, it
    // would run until 1.5 s and still be playing.
    eng().RunFrames(30);  // 1.2 s
    EXPECT_EQ(a->anchoredPosition().x, 100.0f);
    EXPECT_EQ(b->anchoredPosition(), (engine::Vec2{10, 20}))
        << "DOAnchorPos moved at once on its own, the punch ended by 0.5 s alongside the move";
    EXPECT_EQ(Run("assert(not GameObjectUtil.IsPlaying(seq))"), "")
        << "a sequence of the move and the joined punch lasts 1 s, not 1.5 s";
}

TEST_F(GameObjectUtilTweens, ToCallsTheLuaSetterWithWholeNumbersAndTweenKillStopsIt) {
    // The setter appends each value to the global seen, so its length counts the calls and its
    // last entry is the final value.
    ASSERT_EQ(Run(R"(
        seen = {}
        t = GameObjectUtil.To(0, 10, 1, function(v) seen[#seen + 1] = v end)
    )"),
              "");
    eng().RunFrames(60);
    EXPECT_EQ(Run(R"(
        assert(#seen > 5)
        for i, v in ipairs(seen) do assert(v == math.floor(v), "whole numbers") end
        assert(seen[#seen] == 10, seen[#seen])
        seen = {}
        t2 = GameObjectUtil.To(5, 0, 1, function(v) seen[#seen + 1] = v end)
    )"),
              "");
    // Five frames are 0.1 s of a 1 s tween, so the kill comes while it is still running.
    eng().RunFrames(5);
    // n is read in the same chunk as the kill, so no frame can add a value between the two.
    EXPECT_EQ(Run("GameObjectUtil.TweenKill(t2) n = #seen"), "");
    // Long enough for the whole tween, so one that survived the kill would have made seen longer
    // than n.
    eng().RunFrames(60);
    EXPECT_EQ(Run("assert(#seen == n and seen[1] == 5, #seen)"), "") << "killed: no more calls";
}

TEST_F(GameObjectUtilTweens, FadesAndColoursFollowTheTargetKind) {
    // The image and the outline share object b, so the component passed in, not its object, must
    // decide which colour changes.
    auto* group = a->gameObject()->AddComponent<uikit::CanvasGroup>();
    auto* image = b->gameObject()->AddComponent<uikit::Image>();
    auto* outline = b->gameObject()->AddComponent<uikit::Outline>();
    // The colour joins the group's fade in the first 0.2 s, the image's fade follows until 0.4 s,
    // and the outline's tween runs outside the sequence.
    ASSERT_EQ(Run(R"(
        local a, b = Engine.GameObject.Find('a'), Engine.GameObject.Find('b')
        local group, image, outline = a:GetComponent('CanvasGroup'), b:GetComponent('Image'),
            b:GetComponent('Outline')
        seq = GameObjectUtil.CreateDOTween()
        GameObjectUtil.AppendFade(seq, group, 0, 0.2)
        GameObjectUtil.JoinColor(seq, image, 1, 0, 0, 1, 0.2)
        GameObjectUtil.AppendFade(seq, image, 0.5, 0.2)
        GameObjectUtil.DOColor(outline, 0, 0, 1, 1, 0.2)
    )"),
              "");
    eng().RunFrames(30);
    EXPECT_FLOAT_EQ(group->alpha, 0);
    // Red with alpha 1 comes from the joined colour, then the appended fade takes alpha to 0.5 and
    // must leave red, green and blue alone.
    EXPECT_EQ(image->color(), (engine::Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(outline->effectColor(), (engine::Color{0, 0, 1, 1}));
}

TEST_F(GameObjectUtilTweens, ScrollToEndLaysOutTheContentAndGoesToTheBottom) {
    GameObject* view = Rect("view")->gameObject();
    static_cast<RectTransform*>(view->transform())->setSizeDelta({200, 300});
    RectTransform* content = Rect("content", view);
    // The anchors stretch the content across the top edge of the view and the pivot sits on that
    // edge, so added height grows downwards.
    content->setAnchorMin({0, 1});
    content->setAnchorMax({1, 1});
    content->setPivot({0.5f, 1});
    content->gameObject()->AddComponent<uikit::VerticalLayoutGroup>();
    content->gameObject()->AddComponent<uikit::ContentSizeFitter>()->setVerticalFit(
        uikit::FitMode::PreferredSize);
    // Ten items of height 100 need far more than the view's 300, so there is something to scroll.
    for (int i = 0; i < 10; ++i) Rect("item", content->gameObject())->setSizeDelta({200, 100});
    auto* scroll = view->AddComponent<uikit::ScrollView>();
    scroll->content = content;
    scroll->viewport = static_cast<RectTransform*>(view->transform());
    eng().RunFrames(1);  // the scroll view starts
    // The listener is added before the jump, so the jump itself has to be reported to it.
    ASSERT_EQ(Run(R"(
        local view = Engine.GameObject.Find('view')
        GameObjectUtil.addScrollLisener(view, function(pos) lastY = pos.y end)
        GameObjectUtil.SetScrollToEnd(view)
    )"),
              "");
    EXPECT_GT(content->rect().height, 300.0f) << "the fitter sized the content";
    // A normalized position of 0 is the bottom of the content.
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0);
    eng().RunFrames(1);
    EXPECT_EQ(Run("assert(lastY ~= nil and math.abs(lastY) < 1e-4, tostring(lastY))"), "");
    // The content object exists but carries no ScrollView, so the call must fail with an error
    // naming that component.
    EXPECT_NE(Run("GameObjectUtil.SetScrollToEnd(Engine.GameObject.Find('content'))")
                  .find("has no ScrollView"),
              std::string::npos);
}
