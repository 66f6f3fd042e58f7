// Toggles and toggle groups: clicks flip the state, the check mark follows, groups keep one on
// (or none with allowSwitchOff), and setting without notify stays silent.
#include "platform/uikit/toggle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/uikit/controls_fixture.h"

namespace keel::testing {
namespace {

using uikit::Image;
using uikit::Toggle;
using uikit::ToggleGroup;

class ToggleTest : public ControlsTest {
protected:
    // A toggle at (100 + 100 i, 100) with a check mark child, reporting changes to events.
    Toggle* MakeToggle(int i) {
        Toggle* t = Control<Toggle>("t" + std::to_string(i), root, {100 + 100.0f * i, 100, 50, 50});
        engine::GameObject* mark = Box("mark", t->gameObject(), {10, 10, 30, 30});
        t->graphic = mark->AddComponent<Image>();
        t->onValueChanged.AddListener([this, i](bool on) {
            events.push_back("t" + std::to_string(i) + (on ? " on" : " off"));
        });
        return t;
    }
    engine::Vec2 At(int i) { return {125 + 100.0f * i, 125}; }
    std::vector<std::string> events;
};

TEST_F(ToggleTest, AClickFlipsItAndTheCheckMarkFollows) {
    Toggle* t = MakeToggle(0);
    Frame();
    EXPECT_FALSE(t->isOn());
    EXPECT_FALSE(t->graphic->enabled());
    Tap(At(0));
    EXPECT_TRUE(t->isOn());
    EXPECT_TRUE(t->graphic->enabled());
    Tap(At(0));
    EXPECT_FALSE(t->isOn());
    t->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(t->graphic->enabled());
    t->setIsOn(true);  // no change, no event
    EXPECT_EQ(events, (std::vector<std::string>{"t0 on", "t0 off"}));
    t->setIsOn(false);
    EXPECT_EQ(events.back(), "t0 off");
}

TEST_F(ToggleTest, AGroupKeepsExactlyOneOnUnlessItAllowsSwitchOff) {
    engine::GameObject* host = Box("group", root, {0, 0, 10, 10});
    auto* group = host->AddComponent<ToggleGroup>();
    Toggle* a = MakeToggle(0);
    Toggle* b = MakeToggle(1);
    Toggle* c = MakeToggle(2);
    for (Toggle* t : {a, b, c}) t->group = group;
    Frame();  // the group starts with its first toggle on
    EXPECT_TRUE(a->isOn());
    EXPECT_EQ(events, (std::vector<std::string>{"t0 on"}));

    events.clear();
    Tap(At(1));
    EXPECT_EQ(events, (std::vector<std::string>{"t0 off", "t1 on"}));
    EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{b}));
    Tap(At(1));  // the last one on stays on
    b->setIsOn(false);
    EXPECT_TRUE(b->isOn());
    EXPECT_EQ(events.size(), 2u);

    group->allowSwitchOff = true;
    Tap(At(1));
    EXPECT_FALSE(group->AnyTogglesOn());
    c->setIsOn(true);
    a->SetIsOnWithoutNotify(true);  // silent, and still exclusive
    EXPECT_FALSE(c->isOn());
    EXPECT_EQ(events, (std::vector<std::string>{"t0 off", "t1 on", "t1 off", "t2 on"}));

    events.clear();
    group->SetAllTogglesOff(false);
    EXPECT_FALSE(group->AnyTogglesOn());
    EXPECT_TRUE(events.empty());
}

TEST_F(ToggleTest, AToggleLeavesItsGroupWhileHiddenOrMovedToAnother) {
    engine::GameObject* host = Box("groups", root, {0, 0, 10, 10});
    auto* first = host->AddComponent<ToggleGroup>();
    auto* second = Box("other", root, {0, 0, 10, 10})->AddComponent<ToggleGroup>();
    first->allowSwitchOff = second->allowSwitchOff = true;
    Toggle* a = MakeToggle(0);
    Toggle* b = MakeToggle(1);
    a->group = b->group = first;
    a->setIsOn(true);
    b->gameObject()->SetActive(false);
    b->setIsOn(true);  // outside the group while hidden
    EXPECT_TRUE(a->isOn());
    b->gameObject()->SetActive(true);  // joins again on: gives way to the one on
    EXPECT_FALSE(b->isOn());
    EXPECT_EQ(first->toggles(), (std::vector<Toggle*>{a, b}));

    b->group = second;
    b->setIsOn(true);
    EXPECT_TRUE(a->isOn());
    EXPECT_EQ(first->toggles(), (std::vector<Toggle*>{a}));
    EXPECT_EQ(second->toggles(), (std::vector<Toggle*>{b}));
}

}  // namespace
}  // namespace keel::testing
