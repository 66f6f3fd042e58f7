#pragma once
// DumpUi(): the UI tree as JSON, for `keel run --dump-ui` and tests: every object of every root
// that has a rect transform (the UI roots, "Canvas" first among them), in hierarchy order.
//
//   {"frame": 120, "objects": [
//     {"path": "Canvas/layer1/Login/Ok", "active": true, "activeInHierarchy": true,
//      "rect": [590, 300, 100, 40], "interactable": true},
//     {"path": "Canvas/layer1/Login/Ok/Label", ..., "text": "OK"},
//     {"path": "Canvas/layer1/Login/Icon", ..., "image": {"sprite": "icon", "type": "Filled",
//      "fillAmount": 0.5}}]}
//
// "rect" is the on-screen rectangle [x, y, width, height] in pixels from the bottom left; "text"
// comes from a text, "image" from an image, "interactable" from a control (canvas groups
// included), "isOn" from a toggle, "normalizedPosition" from a scroll view. Main thread only.

#include <nlohmann/json.hpp>

namespace keel::app {

// The dump, labelled with the run's frame number.
nlohmann::json DumpUi(int frame);

}  // namespace keel::app
