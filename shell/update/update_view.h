#pragma once
// UpdateView: the component of the update panel "UpdatePanel". It shows the agreement prompt on
// first use and remembers its acceptance (preference "xieyi"), and brings the resource files of the
// writable folder up to date before the scripts start.
//
//   co_await view->checkXieyi();   // ends once the agreement has been accepted
//   co_await view->StartLoad();    // version check, copy or download
//
// The panel's children are bound by path when the component starts. Main thread only.
// The version check and transfers are not in yet: StartLoad ends at once.

#include <string>

#include "platform/engine/component.h"

namespace keel::shell {

class UpdateView : public engine::ScriptComponent {
public:
    void Start() override;

    // Repeats { test the preference "xieyi"; wait 0.1 s of game time } until a test found it;
    // ends after the wait that follows the successful test. Returned unstarted.
    engine::Routine checkXieyi();
    // Stand-in until the update flow lands: ends at once.
    engine::Routine StartLoad();
    // Destroys the whole update panel.
    void closeView();

    // Button actions of the agreement prompt.
    void OnXieyiOk();
    void OnXieyiCancel();

    bool needReDownload = false;

    // The agreement prompt container "Panel/xieyi" (empty when the layout lacks it).
    engine::Handle<engine::GameObject> xieyiPanel;
};

}  // namespace keel::shell
