#pragma once
// BuglySDK: the component that switches crash reporting on when it starts: the crash-reporting
// SDK is initialised with the package's "crashReportAppId", its debug mode is turned off and
// its catching of uncaught errors (fatal signals, uncaught exceptions) switched on.
//
//   bootObject->AddComponent<BuglySDK>();   // reporting is on from the next frame
//
// Main thread only.

#include "platform/engine/component.h"

namespace keel::shell {

class BuglySDK : public engine::ScriptComponent {
public:
    void Start() override;
};

}  // namespace keel::shell
