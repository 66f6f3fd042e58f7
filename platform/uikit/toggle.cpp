// Toggle and ToggleGroup: on/off state, the check mark, and one toggle on per group.
#include "platform/uikit/toggle.h"

#include <algorithm>

namespace keel::uikit {

// Keeps a toggle's state, its check mark and its group membership in step. Every change of state
// runs through Set, which syncs the membership, may refuse the change, stores it, updates the
// mark, turns the group's other toggles off and notifies last. A new value in the group field
// takes effect when SyncGroup next compares it with the joined group. The group in turn calls Set
// with force, which gets past the rule that one toggle stays on.
void Toggle::Reflect(engine::FieldTable<Toggle>& t) {
    using engine::Clone;
    using engine::Dump;
    using engine::Save;
    using engine::Script;
    t.Base<Selectable>();
    t.Field("graphic", &Toggle::graphic, Save | Clone | Dump | Script);
    t.Field("group", &Toggle::group, Save | Clone | Dump | Script);
    // Layouts and clones set the state silently; scripts' isOn notifies (the binding's own).
    t.Property("isOn", &Toggle::isOn, &Toggle::SetIsOnWithoutNotify, Save | Clone | Dump);
}

void Toggle::setIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify, bool force) {
    SyncGroup();
    ToggleGroup* g = ActiveGroup();
    // If A alone is on, turning it off ends here. If A and B are both on, lit has two entries and
    // A may go off.
    if (!on && !force && g && !g->allowSwitchOff) {
        const std::vector<Toggle*> lit = g->ActiveToggles();
        if (lit.size() == 1 && lit[0] == this) return;  // the group keeps one toggle on
    }
    if (m_isOn == on) return;
    m_isOn = on;
    ShowCheckMark();
    // m_isOn is already stored, so listeners of the toggles turned off here see this one on.
    // Switching from A to B notifies A's false before B's true.
    if (on && g) g->TurnOthersOff(this, notify);
    if (notify) onValueChanged.Invoke(m_isOn);
}

void Toggle::ShowCheckMark() {
    if (Graphic* mark = graphic.Get()) mark->setEnabled(m_isOn);
}

ToggleGroup* Toggle::ActiveGroup() {
    ToggleGroup* g = m_joined.Get();
    return g && g->isActiveAndEnabled() && isActiveAndEnabled() ? g : nullptr;
}

void Toggle::SyncGroup() {
    ToggleGroup* want = isActiveAndEnabled() ? group.Get() : nullptr;
    ToggleGroup* joined = m_joined.Get();
    if (want == joined) return;
    if (joined) joined->Leave(this);
    // This must come before Join: Join may call Set, which runs SyncGroup again, and only an
    // m_joined equal to want stops it from joining twice.
    m_joined = want;
    if (want) want->Join(this);
}

uint32_t Toggle::handledEvents() const {
    return Selectable::handledEvents() | EventBit(PointerEventKind::Click);
}

void Toggle::OnPointerClick(PointerEvent& e) {
    if (e.button != 0 || !IsInteractable()) return;
    setIsOn(!m_isOn);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    SyncGroup();
    ShowCheckMark();
}

void Toggle::Start() {
    SyncGroup();
    ShowCheckMark();
}

void Toggle::OnDisable() {
    Selectable::OnDisable();
    SyncGroup();
}

void Toggle::Update() {
    Selectable::Update();
    SyncGroup();
}

void ToggleGroup::Reflect(engine::FieldTable<ToggleGroup>& t) {
    t.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff,
            engine::Save | engine::Clone | engine::Dump | engine::Script);
}

std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> out;
    for (const auto& h : m_toggles)
        if (Toggle* t = h.Get()) out.push_back(t);
    return out;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : toggles())
        if (t->isOn()) out.push_back(t);
    return out;
}

bool ToggleGroup::AnyTogglesOn() const { return !ActiveToggles().empty(); }

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    // toggles() returns a separate list, which matters because Set can run SyncGroup and change
    // m_toggles during the loop.
    for (Toggle* t : toggles()) t->Set(false, sendCallback, true);
}

void ToggleGroup::Update() {
    if (m_checked) return;
    m_checked = true;
    const std::vector<Toggle*> members = toggles();
    if (!allowSwitchOff && !members.empty() && !AnyTogglesOn()) members.front()->Set(true, true);
}

void ToggleGroup::Join(Toggle* t) {
    // A toggle that joins while on gives way to the one already on.
    if (t->isOn() && AnyTogglesOn()) t->Set(false, false, true);
    // Added after the test above, so that AnyTogglesOn looks at the earlier members only.
    m_toggles.push_back(t);
}

void ToggleGroup::Leave(Toggle* t) {
    std::erase_if(m_toggles, [t](const engine::Handle<Toggle>& h) {
        return !h || h == engine::Handle<Toggle>(t);
    });
}

void ToggleGroup::TurnOthersOff(Toggle* on, bool notify) {
    for (Toggle* t : toggles())
        if (t != on) t->Set(false, notify, true);
}

}  // namespace keel::uikit
