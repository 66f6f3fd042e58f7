// PropertyTween: built from a layout, playing on its own or waiting, pause and play, the two
// restarts, a duration for the next start, and properties its object lacks.
#include "platform/tween/property_tween.h"

#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "platform/engine/scene_layout.h"
#include "platform/uikit/canvas.h"
#include "platform/uikit/uikit_components.h"
#include "tests/platform/tween/tween_fixture.h"

namespace keel::tween {
namespace {

using engine::GameObject;
using engine::Vec3;
using testing::TweenTest;

class PropertyTweenTest : public TweenTest {
protected:
    PropertyTweenTest() {
        uikit::RegisterUikitComponents();
        RegisterPropertyTween();
    }
    // A panel built from a layout whose PropertyTween has the given fields.
    PropertyTween* Build(const std::string& fields) {
        std::string error;
        auto layout = engine::SceneLayout::Parse(
            R"({"name": "Panel", "rect": {}, "components": [
                {"type": "PropertyTween", "fields": )" +
                fields + "}]}",
            &error);
        EXPECT_TRUE(layout) << error;
        if (!layout) return nullptr;
        go = layout->Build(nullptr, false);
        return go->GetComponent<PropertyTween>();
    }
    Vec3 scale() const { return go->transform()->localScale(); }

    GameObject* go = nullptr;
};

TEST_F(PropertyTweenTest, LayoutFieldsMakeTheTween) {
    PropertyTween* t = Build(R"({"property": "LocalPosition", "toVector": [40, 0, 0],
        "duration": 1, "ease": "Linear", "loops": 2, "loopType": "Yoyo", "delay": 0.25,
        "curve": null})");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->ease, Ease::Linear);
    EXPECT_EQ(t->loopType, LoopType::Yoyo);
    eng().Tick();  // starts; the delay takes this frame
    EXPECT_EQ(go->transform()->localPosition(), (Vec3{0, 0, 0}));
    eng().RunFrames(2);
    EXPECT_EQ(go->transform()->localPosition(), (Vec3{20, 0, 0}));
    eng().RunFrames(2);
    EXPECT_EQ(go->transform()->localPosition(), (Vec3{40, 0, 0}));
    eng().RunFrames(4);  // the second loop comes back
    EXPECT_EQ(go->transform()->localPosition(), (Vec3{0, 0, 0}));
    EXPECT_FALSE(t->IsPlaying());
    EXPECT_TRUE(t->tween()->IsActive());  // kept for a restart

    // A curve key needs its four numbers.
    std::string error;
    EXPECT_FALSE(engine::SceneLayout::Parse(
        R"({"components": [{"type": "PropertyTween", "fields": {"curve": [[0, 0]]}}]})", &error));
    EXPECT_NE(error.find("key 0"), std::string::npos) << error;
}

TEST_F(PropertyTweenTest, PlayPauseAndRestarts) {
    PropertyTween* t = Build(R"({"toVector": [3, 3, 3], "ease": "Linear", "autoPlay": false})");
    ASSERT_TRUE(t);
    eng().RunFrames(2);
    EXPECT_EQ(scale(), (Vec3{1, 1, 1}));  // waits for Play
    t->Play();
    eng().RunFrames(2);
    EXPECT_EQ(scale(), (Vec3{2, 2, 2}));
    t->Pause();
    eng().RunFrames(2);
    EXPECT_EQ(scale(), (Vec3{2, 2, 2}));

    t->Restart(false);  // back to where it began, and on
    EXPECT_EQ(scale(), (Vec3{1, 1, 1}));
    eng().RunFrames(2);
    EXPECT_EQ(scale(), (Vec3{2, 2, 2}));

    t->SetDuration(0.5f);  // for the next start
    EXPECT_FLOAT_EQ(t->Duration(), 0.5f);
    t->Restart(true);  // from here: 2 to 3 in half a second
    eng().Tick();
    EXPECT_EQ(scale(), (Vec3{2.5f, 2.5f, 2.5f}));
    eng().Tick();
    EXPECT_EQ(scale(), (Vec3{3, 3, 3}));

    t->Play();  // finished: plays again from its start
    EXPECT_EQ(scale(), (Vec3{2, 2, 2}));
    eng().RunFrames(2);
    EXPECT_EQ(scale(), (Vec3{3, 3, 3}));

    // Disabling holds the tween; enabling goes on.
    t->Restart(false);
    t->setEnabled(false);
    eng().RunFrames(2);
    EXPECT_EQ(scale(), (Vec3{2, 2, 2}));
    t->setEnabled(true);
    eng().RunFrames(2);
    EXPECT_EQ(scale(), (Vec3{3, 3, 3}));
}

TEST_F(PropertyTweenTest, ColoursAlphaAndMissingParts) {
    PropertyTween* t = Build(R"({"property": "Alpha", "toAlpha": 0, "ease": "Linear"})");
    ASSERT_TRUE(t);
    auto* group = go->AddComponent<uikit::CanvasGroup>();
    eng().RunFrames(2);  // starts, and steps, on the first
    EXPECT_FLOAT_EQ(group->alpha, 0.5f);

    PropertyTween* colour = Build(R"({"property": "Color", "toColor": [1, 0, 0, 1]})");
    ASSERT_TRUE(colour);
    eng().Tick();  // no graphic: a warning, and no tween
    EXPECT_FALSE(colour->tween());
    EXPECT_TRUE(LoggedContaining("PropertyTween on Panel: nothing to animate"));
}

}  // namespace
}  // namespace keel::tween
