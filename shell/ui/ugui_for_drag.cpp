// UGUIForDrag: the translucent drag copy under "Canvas", its moves, the end-of-drag point and
// the sprite hand-over on a drop.
#include "shell/ui/ugui_for_drag.h"

#include "platform/engine/engine.h"
#include "platform/engine/instantiate.h"
#include "platform/engine/log.h"
#include "platform/engine/rect_transform.h"
#include "platform/uikit/canvas.h"
#include "platform/uikit/image.h"
#include "platform/uikit/outline.h"
#include "platform/uikit/rect_layout.h"
#include "platform/uikit/text.h"

namespace keel::shell {
namespace {

constexpr float COPY_ALPHA = 0.7f;
constexpr const char* CANVAS = "Canvas";

// The alpha is replaced, not multiplied: 1.0 becomes 0.7, and so does 0.2, which makes a fainter
// part more opaque.
engine::Color WithAlpha(engine::Color c) {
    c.a = COPY_ALPHA;
    return c;
}

// Images and texts of go and its active descendants at the copy's alpha; a text's outlines too.
void MakeTranslucent(engine::GameObject& go) {
    for (auto* image : go.GetComponents<uikit::Image>()) image->setColor(WithAlpha(image->color()));
    if (auto* text = go.GetComponent<uikit::Text>()) {
        text->setColor(WithAlpha(text->color()));
        for (auto* outline : go.GetComponents<uikit::Outline>())
            outline->setEffectColor(WithAlpha(outline->effectColor()));
    }
    for (const auto& child : go.children())
        if (child->activeInHierarchy()) MakeTranslucent(*child);
}

}  // namespace

void UGUIForDrag::OnBeginDrag(uikit::PointerEvent& /*event*/) {
    if (!drag) return;
    engine::GameObject* canvas = engine::GameObject::Find(CANVAS);
    if (!canvas) {
        engine::Log::Warning("UGUIForDrag: no \"Canvas\" object, so the drag shows no copy");
        return;
    }
    engine::GameObject* copy = engine::Instantiate(*gameObject(), canvas->transform(), true);
    prefabTran = copy->transform();
    copy->transform()->setLocalScale({1, 1, 1});
    MakeTranslucent(*copy);
    // The copy follows the pointer, so it must let raycasts through; otherwise it would cover the
    // drop target below and keep the drop from reaching it.
    copy->AddComponent<uikit::CanvasGroup>()->blocksRaycasts = false;
}

void UGUIForDrag::OnDrag(uikit::PointerEvent& event) {
    if (!drag) return;
    // Null when OnBeginDrag made no copy, or when the copy has no rectangle to project the pointer
    // onto.
    auto* rt = dynamic_cast<engine::RectTransform*>(prefabTran.Get());
    if (!rt) return;
    engine::Vec3 world;
    // If the pointer cannot be projected onto the copy's rectangle, the copy stays where the last
    // move put it.
    if (uikit::ScreenToWorldInRect(*rt, event.position, event.pressEventCamera.Get(), &world))
        rt->setPosition(world);
}

void UGUIForDrag::OnEndDrag(uikit::PointerEvent& event) {
    // The drag flag is not tested here, so a copy made before the flag was switched off is still
    // removed, and the delegate still hears of the end.
    if (engine::Transform* copy = prefabTran.Get()) engine::Engine::Destroy(copy->gameObject());
    prefabTran.Reset();
    engine::GameObject* canvasObject = engine::GameObject::Find(CANVAS);
    auto* canvas = canvasObject ? canvasObject->GetComponent<uikit::Canvas>() : nullptr;
    auto* rt = canvasObject ? dynamic_cast<engine::RectTransform*>(canvasObject->transform())
                            : nullptr;
    if (!canvas || !rt) {
        engine::Log::Warning("UGUIForDrag: no \"Canvas\" with a canvas, so the drop point is unknown");
        return;
    }
    engine::Vec2 local{};
    uikit::ScreenToLocalInRect(*rt, event.position, canvas->worldCamera.Get(), &local);
    if (endDragDelegate) endDragDelegate(local);
}

void UGUIForDrag::OnDrop(uikit::PointerEvent& event) {
    engine::GameObject* dragged = event.pointerDrag.Get();
    if (!dragged) return;
    // Only a source that has this component with drag off is refused; a dragged object without the
    // component still hands over its sprite. The receiver's own drag flag plays no part.
    if (auto* source = dragged->GetComponent<UGUIForDrag>(); source && !source->drag) return;
    auto* target = GetComponent<uikit::Image>();
    auto* picture = dragged->GetComponent<uikit::Image>();
    // The source keeps its sprite, so afterwards both images show the same one.
    if (target && picture) target->setSprite(picture->sprite());
}

uint32_t UGUIForDrag::handledEvents() const {
    using K = uikit::PointerEventKind;
    return uikit::EventBits({K::BeginDrag, K::Drag, K::EndDrag, K::Drop});
}

void UGUIForDrag::Reflect(engine::FieldTable<UGUIForDrag>& t) {
    t.Field("drag", &UGUIForDrag::drag, engine::Save | engine::Clone | engine::Dump | engine::Script);
    t.Field("matching", &UGUIForDrag::matching,
            engine::Save | engine::Clone | engine::Dump | engine::Script);
    // Not saved or cloned, since it refers to a copy that exists only during one drag.
    t.Field("prefabTran", &UGUIForDrag::prefabTran, engine::Dump | engine::Script);
}

}  // namespace keel::shell
