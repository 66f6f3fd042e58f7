// UGUIParticleMask: material gathering, the mask and scroll-view search, and the clip writes.
#include "shell/ui/ugui_particle_mask.h"

#include "platform/engine/log.h"
#include "platform/uikit/rect_layout.h"
#include "shell/base/composite_format.h"

namespace keel::shell {
namespace {

// The nearest T on go or one of its ancestors.
template <class T>
T* NearestUp(engine::GameObject* go) {
    // The search begins at go itself, and a null go gives null at once.
    for (; go; go = go->parentObject())
        if (T* t = go->GetComponent<T>()) return t;
    return nullptr;
}

}  // namespace

void UGUIParticleMask::Init(bool isInstance) {
    isInstanceMat = isInstance;
    // With the mode unchanged, mt is reused and drawers added below since then go unnoticed.
    // Init(false) followed by Init(true) gathers twice; a second Init(true) does not gather again.
    if (!hadGetted || isInstance != lastInstanceMat) GatherMaterials();
    // SetClip comes last because it needs both the materials in mt and the rectangle FindMask
    // stores.
    FindMask();
    HookScrollView();
    SetClip();
}

void UGUIParticleMask::GatherMaterials() {
    mt.clear();
    auto pick = [this](auto* drawer) {
        // A clip written to a common material shows on whatever else draws with it; an own copy
        // keeps the clip to this drawer.
        return isInstanceMat ? drawer->OwnMaterial() : drawer->commonMaterial();
    };
    psArray = gameObject()->GetComponentsInChildren<engine::ParticleDrawer>(true);
    for (engine::ParticleDrawer* ps : psArray) {
        if (!ps->enabled()) continue;
        mt.emplace_back(pick(ps));
        // The common trail material is the test in both modes, so an own copy is requested only
        // where there is a trail material.
        if (ps->commonTrailMaterial())
            mt.emplace_back(isInstanceMat ? ps->OwnTrailMaterial() : ps->commonTrailMaterial());
    }
    // The list holds raw pointers, so it is emptied before a drawer can be destroyed and leave one
    // dangling.
    psArray.clear();
    // Mesh drawers count whether enabled or not.
    mrArray = gameObject()->GetComponentsInChildren<engine::MeshDrawer>(true);
    for (engine::MeshDrawer* mr : mrArray) mt.emplace_back(pick(mr));
    mrArray.clear();
    hadGetted = true;
    lastInstanceMat = isInstanceMat;
}

void UGUIParticleMask::FindMask() {
    // Starting at the parent means a mask on this very object does not count, whereas the scroll
    // view search includes the object.
    engine::GameObject* parent = gameObject()->parentObject();
    if (!parent) return;
    mask2d = NearestUp<uikit::RectClip>(parent);
    mask = NearestUp<uikit::Mask>(parent);
    // A stencil mask wins over a rectangular clip area.
    if (uikit::RectClip* clip = mask2d.Get()) maskRect = clip->rectTransform();
    if (uikit::Mask* m = mask.Get()) maskRect = m->rectTransform();
}

void UGUIParticleMask::HookScrollView() {
    uikit::ScrollView* view = NearestUp<uikit::ScrollView>(gameObject());
    if (!view || view == scrollRect.Get()) return;
    if (uikit::ScrollView* old = scrollRect.Get()) old->onValueChanged.RemoveAllListeners();
    scrollRect = view;
    view->onValueChanged.RemoveAllListeners();
    // The view may outlive this component, so the listener holds a handle and does nothing once
    // that is empty.
    engine::Handle<UGUIParticleMask> self(this);
    view->onValueChanged.AddListener([self](engine::Vec2) {
        if (UGUIParticleMask* m = self.Get()) m->SetClip();
    });
}

void UGUIParticleMask::SetClip() {
    engine::RectTransform* rt = maskRect.Get();
    if (!rt) return;
    const uikit::RectPose pose = uikit::WorldPose(*rt);
    const engine::Rect r = pose.rect;
    // For a local rectangle from (-100, -50) to (100, 50), unscaled and unturned at world (300,
    // 200), the materials get (200, 150, 400, 250).
    const engine::Vec3 bottomLeft = pose.Apply(r.Min());
    const engine::Vec3 topRight = pose.Apply(r.Max());
    for (const auto& handle : mt) {
        engine::Material* m = handle.Get();
        if (!m) continue;
        m->SetVector("_ClipRect", {bottomLeft.x, bottomLeft.y, topRight.x, topRight.y});
        m->SetFloat("_UseClipRect", 1);
    }
}

void UGUIParticleMask::OnDisable() {
    // With common materials nothing is undone: they keep their last clip and mt stays filled.
    if (!lastInstanceMat) return;
    for (const auto& handle : mt) {
        engine::Material* m = handle.Get();
        if (!m) continue;
        m->SetFloat("_UseClipRect", 0);
        engine::Log::Info(FormatComposite("OnDisable : {0}", m->name()));
    }
    // Emptying mt and clearing the flag go together: the next Init(true) then sees a changed mode
    // and gathers afresh.
    mt.clear();
    lastInstanceMat = false;
}

void UGUIParticleMask::Reflect(engine::FieldTable<UGUIParticleMask>& t) {
    using namespace engine;
    // Run-time state only, for dumps and scripts: Init sets it.
    t.Field("hadGetted", &UGUIParticleMask::hadGetted, Dump | Script);
    t.Field("isInstanceMat", &UGUIParticleMask::isInstanceMat, Dump | Script);
    t.Field("lastInstanceMat", &UGUIParticleMask::lastInstanceMat, Dump | Script);
}

}  // namespace keel::shell
