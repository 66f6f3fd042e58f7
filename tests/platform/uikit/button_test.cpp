// Buttons and the selectable base: clicks through the event system, interactable through
// canvas groups, and the state tint of the target graphic.
#include "platform/uikit/button.h"

#include <gtest/gtest.h>

#include "tests/platform/uikit/controls_fixture.h"

namespace keel::testing {
namespace {

using engine::Color;
using uikit::Button;
using uikit::CanvasGroup;
using uikit::SelectionState;

class ButtonTest : public ControlsTest {
protected:
    ButtonTest() {
        button = Control<Button>("ok", root, {100, 100, 200, 50});
        button->onClick.AddListener([this] { ++clicks; });
        Frame();
    }
    Button* button;
    int clicks = 0;
};

TEST_F(ButtonTest, AClickNeedsPressAndReleaseOnTheButton) {
    Tap({150, 120});
    EXPECT_EQ(clicks, 1);
    Press({150, 120});
    Release({600, 600});  // released elsewhere
    EXPECT_EQ(clicks, 1);
    Press({600, 600});
    Release({150, 120});  // pressed elsewhere
    EXPECT_EQ(clicks, 1);
    button->onClick.Invoke();  // what scripts call to simulate a press
    EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, InteractableAndCanvasGroupsGateClicks) {
    button->interactable = false;
    Tap({150, 120});
    EXPECT_EQ(clicks, 0);
    button->interactable = true;

    engine::GameObject* panel = Box("panel", root, {0, 0, 1280, 720});
    button->transform()->SetParent(panel->transform(), false);
    auto* outer = panel->AddComponent<CanvasGroup>();
    outer->interactable = false;
    Tap({150, 120});
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->IsInteractable());

    auto* own = button->gameObject()->AddComponent<CanvasGroup>();
    own->ignoreParentGroups = true;  // the outer group no longer counts
    Tap({150, 120});
    EXPECT_EQ(clicks, 1);
    own->setEnabled(false);  // a disabled group counts for nothing
    EXPECT_FALSE(button->IsInteractable());
}

TEST_F(ButtonTest, TheTintMultipliesTheGraphicsOwnColourByState) {
    uikit::Graphic* image = button->targetGraphic.Get();
    image->setColor({1, 0, 0, 1});
    button->highlightedColor = {0.5f, 0.5f, 0.5f, 1};
    button->pressedColor = {0.25f, 0.25f, 0.25f, 1};
    button->disabledColor = {1, 1, 1, 0.5f};
    Frame();
    EXPECT_EQ(button->currentSelectionState(), SelectionState::Normal);
    EXPECT_EQ(image->color(), (Color{1, 0, 0, 1}));

    Move({150, 120});
    EXPECT_EQ(button->currentSelectionState(), SelectionState::Highlighted);
    EXPECT_EQ(image->color(), (Color{0.5f, 0, 0, 1}));
    Press({150, 120});
    EXPECT_EQ(image->color(), (Color{0.25f, 0, 0, 1}));
    Release({150, 120});
    EXPECT_EQ(image->color(), (Color{0.5f, 0, 0, 1}));
    Move({700, 700});
    EXPECT_EQ(image->color(), (Color{1, 0, 0, 1}));

    image->setColor({0, 1, 0, 1});  // a new colour of its own while tinted
    button->interactable = false;
    Frame();
    EXPECT_EQ(button->currentSelectionState(), SelectionState::Disabled);
    EXPECT_EQ(image->color(), (Color{0, 1, 0, 0.5f}));
    button->interactable = true;
    Frame();
    EXPECT_EQ(image->color(), (Color{0, 1, 0, 1}));

    button->interactable = false;
    Frame();
    auto* other = BoxGraphic<Image>("other", root, {0, 0, 10, 10});
    button->targetGraphic = other;  // the old target gets its own colour back
    Frame();
    EXPECT_EQ(image->color(), (Color{0, 1, 0, 1}));
    EXPECT_EQ(other->color(), (Color{1, 1, 1, 0.5f}));
}

TEST_F(ButtonTest, AButtonHiddenWhileHeldIsNotClicked) {
    Press({150, 120});
    button->gameObject()->SetActive(false);  // hidden while held
    Release({150, 120});
    EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace keel::testing
