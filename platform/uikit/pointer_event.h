#pragma once
// PointerEvent: what the event system tells a handler about the pointer; RaycastHit: one graphic
// under a screen point.
//
//   void OnDrag(PointerEvent& e) override {
//       Vec3 world;
//       if (ScreenToWorldInRect(*rt, e.position, e.pressEventCamera.Get(), &world)) ...
//   }
//
// Positions are screen pixels from the bottom left; delta is the movement since the last frame.
// Main thread only. The event system owns the one event per pointer and passes it by reference;
// handlers keep the handles in it, never the event.

#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/uikit/graphic.h"

namespace keel::uikit {

struct RaycastHit {
    engine::Handle<engine::GameObject> gameObject;
    engine::Handle<Graphic> graphic;
    int depth = 0;                    // the graphic's place in its canvas's draw list
    int sortingOrder = 0;             // its root canvas's
    Vec2 screenPosition;
};

struct PointerEvent {
    Vec2 position, delta, pressPosition;
    Vec2 scrollDelta;
    int button = 0;
    int clickCount = 0;     // clicks in a row on the same object (a double click counts 2)
    float clickTime = 0;    // unscaled time of the last click
    bool dragging = false;  // a drag has begun and not ended
    bool eligibleForClick = false;
    bool used = false;
    engine::Handle<Camera> pressEventCamera, enterEventCamera;
    // The object under the pointer; the handler that took the press; the object first hit by
    // the press; the handler that takes the drag.
    engine::Handle<engine::GameObject> pointerEnter, pointerPress, rawPointerPress, pointerDrag;
    RaycastHit currentHit, pressHit;

    bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
};

}  // namespace keel::uikit
