#pragma once
// Camera: an orthographic view of the scene onto the screen. It looks along its transform's
// forward axis (+z unrotated); orthographicSize is half the view's height in world units, and the
// width follows the screen's aspect.
//
//   Camera* cam = GameObject::Create("Main Camera")->AddComponent<Camera>();
//   Vec3 s = cam->WorldToScreenPoint({0, 0, 0});   // the screen's centre for a camera at the origin
//
// Main thread only. Owned by its scene object; Camera::main() is borrowed.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace keel::engine {

template <class T>
class FieldTable;

class Camera : public Behaviour {
public:
    Camera();
    ~Camera() override;
    // Layout fields: "orthographicSize", "depth", "backgroundColor".
    static void Reflect(FieldTable<Camera>& t);

    // The enabled camera of an active object with the lowest depth (the first made among
    // equals), or nullptr.
    static Camera* main();

    float orthographicSize = 5;
    float depth = 0;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};

    // Screen pixels (origin bottom left) and, in z, the distance in front of the camera.
    Vec3 WorldToScreenPoint(Vec3 world) const;
    // The world point at screen (x, y) and z units in front of the camera.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    // World units per screen pixel.
    float WorldUnitsPerPixel() const;
    Vec3 forward() const;
};

}  // namespace keel::engine
