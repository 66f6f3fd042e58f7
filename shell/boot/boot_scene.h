#pragma once
// The boot scene, built by code: the boot object with ClientProxy, the update panel
// "UpdatePanel" with UpdateView and its layout (progress bar, texts, the prompts and their
// buttons, and the retry prompt "Panel/retry/btnRetry"), the resource-framework host with
// "RecyclePoolTrs" and "SceneTrs", and the root UI canvas "Canvas" with its four layers.
//
//   SceneManager::RegisterScene(0, "Boot", BuildBootScene);
//
// Main thread only; the scene owns what it builds.

#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"

namespace keel::shell {

inline constexpr int BOOT_SCENE_INDEX = 0;

void BuildBootScene(engine::Scene& scene);
// The UI root "Canvas": canvas, canvas scaler (1280x720 design), rect transform and the
// full-stretch layers "layer1".."layer4".
engine::GameObject* BuildUiRoot();
// The update panel "UpdatePanel" with its layout and UpdateView, under parent (the canvas).
engine::GameObject* BuildUpdatePanel(engine::GameObject* parent);

}  // namespace keel::shell
