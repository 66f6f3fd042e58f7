#pragma once
// UGUIParticleMask: clips the particle and mesh effects below its object to the masked or
// scrolling UI area around them: it writes the nearest clip area's world rectangle (a stencil
// mask wins over a rectangular clip) into the effect's materials, again on every scroll.
//
//   fx->AddComponent<UGUIParticleMask>()->Init(true);  // own copies; Init(false) runs first too
//
// Main thread only. Materials and UI parts are weak references; hooking a scroll view replaces
// every listener of its onValueChanged with this one.

#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/drawers.h"
#include "platform/engine/rect_transform.h"
#include "platform/uikit/base_behaviour.h"
#include "platform/uikit/mask.h"
#include "platform/uikit/scroll_view.h"

namespace keel::shell {

class UGUIParticleMask : public uikit::BaseBehaviour {
public:
    std::vector<engine::Handle<engine::Material>> mt;  // the materials that take the clip
    // Scratch lists of the drawers found below, empty between calls.
    std::vector<engine::ParticleDrawer*> psArray;
    std::vector<engine::MeshDrawer*> mrArray;
    bool hadGetted = false;        // mt has been gathered
    bool isInstanceMat = false;    // own material copies (true) or the common materials
    bool lastInstanceMat = false;  // the isInstanceMat mt was last gathered with
    engine::Handle<uikit::RectClip> mask2d;
    engine::Handle<uikit::Mask> mask;
    engine::Handle<engine::RectTransform> maskRect;  // the rectangle of the one used
    engine::Handle<uikit::ScrollView> scrollRect;    // the hooked scroll view
    engine::Handle<engine::Transform> _Transform;

    // Gathers the materials when needed, finds the mask and the scroll view, applies the clip.
    void Init(bool isInstance);
    // Writes the clip rectangle into every gathered material (nothing without a mask).
    void SetClip();

    void Awake() override { _Transform = transform(); }
    void Start() override { Init(false); }
    void OnDisable() override;

    static void Reflect(engine::FieldTable<UGUIParticleMask>& t);

private:
    void GatherMaterials();
    void FindMask();
    void HookScrollView();
};

}  // namespace keel::shell
