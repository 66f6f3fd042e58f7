// Camera: the orthographic projection between world and screen, and the list main() picks from.
#include "platform/engine/camera.h"

#include <algorithm>
#include <vector>

#include "platform/engine/component_registry.h"
#include "platform/engine/screen.h"

namespace keel::engine {
namespace {

// A function-local static is built on first use, so the list exists before the first camera
// registers itself.
std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> cameras;  // in order of creation
    return cameras;
}

}  // namespace

// Registration lasts the object's whole life, whether enabled or not; main() does the filtering.
Camera::Camera() { Cameras().push_back(this); }

Camera::~Camera() {
    auto& all = Cameras();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void Camera::Reflect(FieldTable<Camera>& t) {
    t.Field("orthographicSize", &Camera::orthographicSize, Save | Clone | Dump | Script);
    t.Field("depth", &Camera::depth, Save | Clone | Dump | Script);
    t.Field("backgroundColor", &Camera::backgroundColor, Save | Clone | Dump | Script);
}

// The strict comparison keeps the earlier camera on a tie: with depths 1, 0, 0 the second one made
// wins.
Camera* Camera::main() {
    Camera* best = nullptr;
    for (Camera* c : Cameras())
        if (c->isActiveAndEnabled() && (!best || c->depth < best->depth)) best = c;
    return best;
}

// With orthographicSize 5 and a screen 500 pixels high this is 10 / 500 = 0.02.
float Camera::WorldUnitsPerPixel() const {
    return 2 * orthographicSize / static_cast<float>(Screen::height());
}

Vec3 Camera::forward() const { return transform()->rotation() * Vec3{0, 0, 1}; }

// Undoes the camera's position, then its rotation, then scales x and y to pixels; z stays in world
// units. At 0.02 units per pixel, an unrotated camera at the origin puts (1, 0, 3) 50 pixels right
// of the centre with z 3.
Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec3 local = transform()->rotation().Inverse() * (world - transform()->position());
    float perUnit = 1 / WorldUnitsPerPixel();
    return {Screen::width() * 0.5f + local.x * perUnit, Screen::height() * 0.5f + local.y * perUnit,
            local.z};
}

// Runs the steps of WorldToScreenPoint backwards, so the two must change together.
Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    float perPixel = WorldUnitsPerPixel();
    Vec3 local{(screen.x - Screen::width() * 0.5f) * perPixel,
               (screen.y - Screen::height() * 0.5f) * perPixel, screen.z};
    return transform()->position() + transform()->rotation() * local;
}

}  // namespace keel::engine
