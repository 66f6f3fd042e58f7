#pragma once
// Internal to the UI toolkit: the outline of a filled image's visible part. Linear fills cut the
// rectangle along one axis; radial fills keep the wedge swept from the origin by fillAmount of
// the full angle (90, 180 or 360 degrees) about a corner, an edge's middle or the centre.
//
//   std::vector<Vec2> fan = FillOutline(rect, FillMethod::Radial360, 0, 0.5f, true);
//   // fan[0] is the pivot of a triangle fan; empty when nothing shows
//
// Pure geometry; any thread.

#include <vector>

#include "platform/uikit/image.h"

namespace keel::uikit {

// A convex-from-its-first-point polygon (a triangle fan from element 0) covering the filled part
// of r, counter-clockwise; empty for amount 0.
std::vector<Vec2> FillOutline(Rect r, FillMethod method, int origin, float amount, bool clockwise);

}  // namespace keel::uikit
