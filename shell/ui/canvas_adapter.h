#pragma once
// util::CanvasAdapter: an empty marker component that window layouts place on UI objects; it
// has no fields and no behaviour.
//
//   root->AddComponent<util::CanvasAdapter>();   // "type": "CanvasAdapter" in a layout
//
// Main thread only, like every component.

#include "platform/uikit/base_behaviour.h"

namespace keel::shell::util {

class CanvasAdapter : public uikit::BaseBehaviour {};

}  // namespace keel::shell::util
