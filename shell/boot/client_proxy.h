#pragma once
// ClientProxy: the component that starts the application. When it starts it runs the start-up
// routine Init across frames: agreement wait, analytics and crash reporting, display settings,
// the channel configuration, the update flow, the resource framework, the networking components,
// the channel and advertising SDKs, and finally the script host.
//
//   boot->AddComponent<ClientProxy>();   // the routine starts with the component
//
// Main thread only. A missing update panel (also one destroyed while the routine waits) or a
// missing or malformed "channel" resource stops the routine with an error line.

#include <string>

#include "platform/engine/component.h"
#include "shell/update/update_view.h"

namespace keel::shell {

class ClientProxy : public engine::ScriptComponent {
public:
    void Start() override;

    // The start-up routine; returned unstarted.
    engine::Routine Init();
    // Adds LuaClient, then ExternalInterface, to the boot scene object.
    void startLua();

    engine::Handle<UpdateView> updateView;
    // True once the routine has run to its end (tests and the command line read it).
    bool finished = false;
};

}  // namespace keel::shell
