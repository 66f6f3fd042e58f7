#pragma once
// Object paths for the autopilot and the UI dump: "/"-separated names from a root object of the
// running scenes, e.g. "Canvas/layer1/Login/Ok".
//
//   engine::GameObject* ok = FindObjectByPath("Canvas/layer1/Login/Ok");   // nullptr if absent
//   std::string path = ObjectPath(*ok);
//
// Main thread only, with an engine running. Inactive objects are found too.

#include <string>
#include <string_view>

#include "platform/engine/game_object.h"

namespace keel::app {

// The first root (active scene, then the objects kept across scenes) with the path's first
// name, then its descendants by the rest; nullptr when any name is missing.
engine::GameObject* FindObjectByPath(std::string_view path);

// The names from the root down to go.
std::string ObjectPath(const engine::GameObject& go);

}  // namespace keel::app
