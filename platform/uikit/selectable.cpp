// Selectable: interactable state through the canvas groups, and the state tint.
#include "platform/uikit/selectable.h"

#include "platform/engine/game_object.h"
#include "platform/uikit/canvas.h"

namespace keel::uikit {

using engine::Color;

// Derives a selection state from pointer flags and the interactable checks, and multiplies it into
// the target graphic's colour. The pointer handlers record what the pointer did and call
// ApplyState, which works out the state afresh and touches the graphic only when something
// differs. Update calls it too, so a changed interactable flag or canvas group, which raises no
// event here, shows by the next Update.
void Selectable::Reflect(engine::FieldTable<Selectable>& t) {
    using engine::Clone;
    using engine::Dump;
    using engine::Save;
    using engine::Script;
    t.Field("interactable", &Selectable::interactable, Save | Clone | Dump | Script);
    t.Field("targetGraphic", &Selectable::targetGraphic, Save | Clone | Dump | Script);
    t.Field("normalColor", &Selectable::normalColor, Save | Clone | Dump | Script);
    t.Field("highlightedColor", &Selectable::highlightedColor, Save | Clone | Script);
    t.Field("pressedColor", &Selectable::pressedColor, Save | Clone | Script);
    t.Field("disabledColor", &Selectable::disabledColor, Save | Clone | Script);
}

bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::GroupsAllowInteraction(gameObject());
}

// The order of the tests is the priority: a control that stops being interactable while held
// reports Disabled, and a held one stays Pressed after the pointer leaves it.
SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (m_pointerDown) return SelectionState::Pressed;
    if (m_pointerInside) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

Color Selectable::StateColor(SelectionState state) const {
    switch (state) {
        case SelectionState::Highlighted: return highlightedColor;
        case SelectionState::Pressed: return pressedColor;
        case SelectionState::Disabled: return disabledColor;
        case SelectionState::Normal: break;
    }
    return normalColor;
}

void Selectable::ApplyState() {
    Graphic* g = targetGraphic.Get();
    if (g != m_tintedGraphic.Get()) {
        // The graphic tinted before gets its own colour back.
        Graphic* old = m_tintedGraphic.Get();
        // The colour goes back only if it is still the one the tint set; a colour assigned since
        // then is kept.
        if (old && m_tinted && old->color() == m_appliedColor) old->setColor(m_baseColor);
        m_tintedGraphic = g;
        m_tinted = false;
    }
    if (!g) return;
    // An inactive control takes the Normal tint. currentSelectionState would report Disabled for
    // it, because IsInteractable also requires it to be active and enabled.
    const SelectionState state = isActiveAndEnabled() ? currentSelectionState()
                                                      : SelectionState::Normal;
    // A colour set on the graphic since the last tint becomes its own colour.
    if (m_tinted && g->color() == m_appliedColor && state == m_appliedState) return;
    // The tint multiplies the stored base, not the colour on show, so tints don't compound: base
    // red 1 pressed at 0.78 shows 0.78, and Normal brings back 1.
    if (!m_tinted || g->color() != m_appliedColor) m_baseColor = g->color();
    const Color tint = StateColor(state);
    m_appliedColor = {m_baseColor.r * tint.r, m_baseColor.g * tint.g, m_baseColor.b * tint.b,
                      m_baseColor.a * tint.a};
    m_appliedState = state;
    m_tinted = true;
    g->setColor(m_appliedColor);
}

uint32_t Selectable::handledEvents() const {
    using K = PointerEventKind;
    return EventBits({K::Enter, K::Exit, K::Down, K::Up, K::Select});
}

void Selectable::OnPointerEnter(PointerEvent&) {
    m_pointerInside = true;
    ApplyState();
}

void Selectable::OnPointerExit(PointerEvent&) {
    m_pointerInside = false;
    ApplyState();
}

void Selectable::OnPointerDown(PointerEvent& e) {
    if (e.button != 0 || !IsInteractable()) return;
    m_pointerDown = true;
    ApplyState();
}

void Selectable::OnPointerUp(PointerEvent& e) {
    // Interactability isn't checked here, unlike on press, so a press that began before the
    // control was disabled still ends.
    if (e.button != 0) return;
    m_pointerDown = false;
    ApplyState();
}

void Selectable::Awake() { ApplyState(); }
void Selectable::OnEnable() { ApplyState(); }

void Selectable::OnDisable() {
    // Cleared before the tint so that enabling again doesn't start from an old press or hover.
    m_pointerDown = m_pointerInside = false;
    ApplyState();
}

void Selectable::Update() { ApplyState(); }

}  // namespace keel::uikit
