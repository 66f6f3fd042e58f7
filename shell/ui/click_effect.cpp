// ClickEffect: the touch-down check, the point conversion and the burst.
#include "shell/ui/click_effect.h"

#include "platform/engine/input.h"
#include "platform/uikit/canvas.h"
#include "platform/uikit/rect_layout.h"

namespace keel::shell {

// Polls the primary button each frame and, on a press, moves a root object to the pointer and
// plays a particle system. Update takes the position from ScreenToUICoordinate, which hands back
// the screen point unchanged when the canvas, its camera, its rectangle or the conversion itself
// is not available. Reflect exposes both handles to layouts and scripts.
engine::Vec2 ClickEffect::ScreenToUICoordinate(engine::Vec2 screen) const {
    engine::GameObject* root = engine::GameObject::Find("Canvas");
    uikit::Canvas* canvas = root ? root->GetComponent<uikit::Canvas>() : nullptr;
    const engine::Camera* camera = canvas ? canvas->worldCamera.Get() : nullptr;
    auto* rect = canvas ? canvas->rectTransform() : nullptr;
    engine::Vec2 local;
    if (camera && rect && uikit::ScreenToLocalInRect(*rect, screen, camera, &local)) return local;
    return screen;
}

void ClickEffect::Update() {
    if (!engine::Input::GetMouseButtonDown(0)) return;
    engine::GameObject* root = _root.Get();
    // Without a root nothing happens, even when `_partical` is set.
    if (!root) return;
    root->SetActive(true);
    engine::Vec3 pointer = engine::Input::mousePosition();
    engine::Vec2 p = ScreenToUICoordinate({pointer.x, pointer.y});
    // The move comes before Play, so the burst starts at the new spot.
    root->transform()->setLocalPosition({p.x, p.y, 0});
    if (engine::ParticleSystem* ps = _partical.Get()) ps->Play();
}

void ClickEffect::Reflect(engine::FieldTable<ClickEffect>& t) {
    using namespace engine;
    t.Field("_root", &ClickEffect::_root, Save | Clone | Dump | Script);
    t.Field("_partical", &ClickEffect::_partical, Save | Clone | Dump | Script);
}

}  // namespace keel::shell
