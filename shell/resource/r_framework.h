#pragma once
// RFramework: the host component of the resource framework, on its own scene object of the boot
// scene with the children "RecyclePoolTrs" and "SceneTrs". It registers itself as the singleton
// instance and survives scene changes; InitLoad brings up the bundle configuration, the resource
// manager (whose loading routine runs on this component) and the object manager.
//
//   RFramework::Instance()->InitLoad();   // from the asset manager's start-up routine
//
// Main thread only.

#include "shell/base/mono_singleton.h"

namespace keel::shell {

class RFramework : public MonoSingleton<RFramework> {
public:
    static constexpr const char* TYPE_NAME = "RFramework";

    void Awake() override;
    void InitLoad();
};

}  // namespace keel::shell
