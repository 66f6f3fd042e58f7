#pragma once
// Toggle: an on/off selectable with a check mark, and ToggleGroup, which keeps at most one of
// its toggles on (exactly one unless allowSwitchOff).
//
//   toggle->group = groupObject->GetComponent<ToggleGroup>();
//   toggle->setIsOn(true);   // notifies; the group turns its other toggle off
//
// Main thread only; the group and the check mark are weak references.

#include <vector>

#include "platform/uikit/selectable.h"
#include "platform/uikit/ui_event.h"

namespace keel::uikit {

class ToggleGroup;

// A click flips isOn, except that the last toggle on in a group without allowSwitchOff stays on.
class Toggle : public Selectable {
public:
    static void Reflect(engine::FieldTable<Toggle>& t);

    engine::Handle<Graphic> graphic;  // the check mark: enabled while on
    // Joined at the toggle's next change or frame; left while the toggle is inactive.
    engine::Handle<ToggleGroup> group;
    EventList<bool> onValueChanged;

    bool isOn() const { return m_isOn; }
    void setIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    uint32_t handledEvents() const override;
    void OnPointerClick(PointerEvent& e) override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void Update() override;

private:
    friend class ToggleGroup;
    // force: also turn off the last toggle on in a group without allowSwitchOff.
    void Set(bool on, bool notify, bool force = false);
    void ShowCheckMark();
    // Joins `group` (leaving the one joined before) while active, leaves it otherwise.
    void SyncGroup();
    ToggleGroup* ActiveGroup();

    bool m_isOn = false;
    engine::Handle<ToggleGroup> m_joined;
};

class ToggleGroup : public BaseBehaviour {
public:
    static void Reflect(engine::FieldTable<ToggleGroup>& t);

    bool allowSwitchOff = false;

    bool AnyTogglesOn() const;
    // Turns every toggle of the group off, notifying each one that changes.
    void SetAllTogglesOff(bool sendCallback = true);
    // The active toggles of the group that are on.
    std::vector<Toggle*> ActiveToggles() const;
    // The active toggles of the group, in the order they joined.
    std::vector<Toggle*> toggles() const;

    // In its first frame (after its toggles have started), a group without allowSwitchOff
    // turns its first toggle on when none is.
    void Update() override;

private:
    friend class Toggle;
    void Join(Toggle* t);
    void Leave(Toggle* t);
    // t was turned on: every other toggle of the group goes off.
    void TurnOthersOff(Toggle* t, bool notify);

    std::vector<engine::Handle<Toggle>> m_toggles;
    bool m_checked = false;  // the first frame's check has run
};

}  // namespace keel::uikit
