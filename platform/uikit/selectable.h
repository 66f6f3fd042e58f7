#pragma once
// Selectable: the base of the controls a pointer presses: the interactable flag, which canvas
// groups above also gate, and the target graphic's colour tint by state.
//
//   button->targetGraphic = go->GetComponent<Image>();
//   button->interactable = false;   // from the next frame: tinted disabledColor, no clicks
//
// Main thread only. targetGraphic is a weak reference; the scene owns the graphic.

#include "platform/engine/math.h"
#include "platform/uikit/graphic.h"
#include "platform/uikit/base_behaviour.h"
#include "platform/uikit/pointer_handler.h"

namespace keel::uikit {

enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

class Selectable : public BaseBehaviour, public PointerHandler {
public:
    static void Reflect(engine::FieldTable<Selectable>& t);

    bool interactable = true;
    // The tint multiplies this graphic's own colour, so a red image stays red when normal.
    engine::Handle<Graphic> targetGraphic;
    engine::Color normalColor{1, 1, 1, 1};
    engine::Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    engine::Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    engine::Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // interactable, enabled and active, and every canvas group above allows interaction (up to
    // and including the first that ignores its parent groups).
    bool IsInteractable() const;
    SelectionState currentSelectionState() const;
    // The tint colour of a state.
    engine::Color StateColor(SelectionState state) const;
    // Re-tints the target graphic now when the state has changed (Update does it each frame).
    void ApplyState();

    uint32_t handledEvents() const override;
    void OnPointerEnter(PointerEvent& e) override;
    void OnPointerExit(PointerEvent& e) override;
    void OnPointerDown(PointerEvent& e) override;
    void OnPointerUp(PointerEvent& e) override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

protected:
    bool pointerInside() const { return m_pointerInside; }
    bool pointerDown() const { return m_pointerDown; }

private:
    bool m_pointerInside = false;
    bool m_pointerDown = false;
    bool m_tinted = false;         // m_baseColor and m_appliedColor are valid
    engine::Color m_baseColor;     // the graphic's own colour before the tint
    engine::Color m_appliedColor;  // what the tint last set
    engine::Handle<Graphic> m_tintedGraphic;
    SelectionState m_appliedState = SelectionState::Normal;
};

}  // namespace keel::uikit
