// Canvas, CanvasScaler, CanvasGroup: scale factors, camera choice and the group rules.
#include "platform/uikit/canvas.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/engine/screen.h"
#include "platform/uikit/canvas_pass.h"
#include "platform/uikit/event_system.h"

namespace keel::uikit {
namespace {

// Keeps a list of the living canvases, maintained by the Canvas constructor and destructor, and
// derives from it the sorted roots that each update walks. ForceUpdateCanvases runs the layout
// listeners, then has CanvasPass refresh each root's draw list and meshes; UpdateDrawLists does
// the draw list part alone. Render mode, scale and event camera are read from the root, so a
// nested canvas follows it. The CanvasGroup queries climb the hierarchy afresh on each call
// through one shared walker.
std::vector<Canvas*>& Canvases() {
    static std::vector<Canvas*> all;  // in order of creation
    return all;
}
uint64_t g_canvasCount = 0;

}  // namespace

// Every program that makes canvases runs the UI event system and frame step in its engines.
const engine::SubsystemRegistration<EventSystem> UI_EVENTS_REGISTERED;

// The counter only goes up, so no two canvases share a creation number and the sort key in
// RootCanvases cannot tie.
Canvas::Canvas() : m_pass(std::make_unique<CanvasPassData>()), m_creation(++g_canvasCount) {
    Canvases().push_back(this);
}

Canvas::~Canvas() { std::erase(Canvases(), this); }

void Canvas::Reflect(engine::FieldTable<Canvas>& t) {
    using namespace engine;
    t.Enum("renderMode", &Canvas::renderMode,
           {{"ScreenOverlay", 0}, {"ScreenCamera", 1}, {"World", 2}},
           Save | Clone | Dump | Script);
    t.Field("worldCamera", &Canvas::worldCamera, Save | Clone | Dump | Script);
    t.Field("sortingOrder", &Canvas::sortingOrder, Save | Clone | Dump | Script);
    t.Field("planeDistance", &Canvas::planeDistance, Save | Clone | Dump | Script);
}

Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    // The climb goes on past the first canvas it finds: with canvases nested A > B > C, C gets A.
    // The enabled flag is not tested here.
    for (const engine::GameObject* go = gameObject()->parentObject(); go; go = go->parentObject())
        if (auto* c = go->GetComponent<Canvas>()) root = c;
    return root;
}

bool Canvas::isRootCanvas() const { return rootCanvas() == this; }

float Canvas::scaleFactor() const {
    const Canvas* root = rootCanvas();
    if (root->renderMode == CanvasRenderMode::World) return 1;
    auto* scaler = root->GetComponent<CanvasScaler>();
    return scaler && scaler->enabled() ? scaler->ComputeScaleFactor() : 1;
}

const Camera* Canvas::eventCamera() const {
    const Canvas* root = rootCanvas();
    if (root->renderMode == CanvasRenderMode::ScreenOverlay) return nullptr;
    // An unset or destroyed worldCamera falls back to the main camera.
    if (const Camera* c = root->worldCamera.Get()) return c;
    return Camera::main();
}

EventList<>& Canvas::beforeMeshRebuild() {
    static EventList<> listeners;
    return listeners;
}

std::vector<Canvas*> Canvas::RootCanvases() {
    std::vector<Canvas*> roots;
    for (Canvas* c : Canvases())
        if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
    // Overlays above the rest; then by sorting order; ties by creation.
    auto key = [](const Canvas* c) {
        // false sorts before true, so an overlay with sortingOrder -5 still comes after, and thus
        // above, a world canvas with 100.
        return std::tuple(c->renderMode == CanvasRenderMode::ScreenOverlay, c->sortingOrder,
                          c->m_creation);
    };
    std::sort(roots.begin(), roots.end(),
              [&](const Canvas* a, const Canvas* b) { return key(a) < key(b); });
    return roots;
}

bool Canvas::ScreenToCanvas(Vec2 screen, Vec2* canvasPoint) const {
    engine::RectTransform* rt = rootCanvas()->rectTransform();
    return rt && ScreenToLocalInRect(*rt, screen, eventCamera(), canvasPoint);
}

void Canvas::ForceUpdateCanvases() {
    // Listeners may change rectangles, so they run before Update reads them. The roots are
    // collected afterwards, which takes in canvases the listeners add or disable.
    beforeMeshRebuild().Invoke();
    for (Canvas* c : RootCanvases()) {
        CanvasPass::Update(*c);
        CanvasPass::RebuildMeshes(*c);
    }
}

void Canvas::UpdateDrawLists() {
    for (Canvas* c : RootCanvases()) CanvasPass::Update(*c);
}

void CanvasScaler::Reflect(engine::FieldTable<CanvasScaler>& t) {
    using namespace engine;
    t.Enum("uiScaleMode", &CanvasScaler::uiScaleMode,
           {{"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1}}, Save | Clone | Dump | Script);
    t.Field("scaleFactor", &CanvasScaler::scaleFactor, Save | Clone | Dump | Script);
    t.Field("referenceResolution", &CanvasScaler::referenceResolution,
            Save | Clone | Dump | Script);
    t.Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight,
            Save | Clone | Dump | Script);
}

float CanvasScaler::ComputeScaleFactor() const {
    // A factor of zero or less counts as 1, since DriveRoot divides the screen size by the result.
    if (uiScaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    float wr = static_cast<float>(engine::Screen::width()) / referenceResolution.x;
    float hr = static_cast<float>(engine::Screen::height()) / referenceResolution.y;
    float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Equals wr^(1 - match) * hr^match. A 1600x600 screen with an 800x600 reference has wr 2 and
    // hr 1; match 0.25 gives 2^0.75, about 1.68.
    return std::exp2(std::log2(wr) * (1 - match) + std::log2(hr) * match);
}

void CanvasGroup::Reflect(engine::FieldTable<CanvasGroup>& t) {
    using namespace engine;
    t.Field("alpha", &CanvasGroup::alpha, Save | Clone | Dump | Script);
    t.Field("interactable", &CanvasGroup::interactable, Save | Clone | Dump | Script);
    t.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts, Save | Clone | Dump | Script);
    t.Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups, Save | Clone | Dump | Script);
}

namespace {

// Calls f on each enabled group from go upwards, until one ignores its parents (that one
// included) or f returns false.
template <class F>
void ForEachGroupUp(const engine::GameObject* go, F&& f) {
    for (; go; go = go->parentObject()) {
        for (CanvasGroup* g : go->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            // f runs before the flag is read, which is how an ignoring group still counts itself.
            // The return also passes over later groups on the same object.
            if (!f(*g) || g->ignoreParentGroups) return;
        }
    }
}

}  // namespace

float CanvasGroup::GroupAlpha(const engine::GameObject* go) {
    float a = 1;
    ForEachGroupUp(go, [&](const CanvasGroup& g) {
        a *= g.alpha;
        return true;
    });
    return a;
}

bool CanvasGroup::GroupsAllowInteraction(const engine::GameObject* go) {
    bool on = true;
    // The assignment is also the return value: the first group that is off ends the walk with on
    // false. With no groups the answer stays true.
    ForEachGroupUp(go, [&](const CanvasGroup& g) { return on = g.interactable; });
    return on;
}

bool CanvasGroup::GroupsBlockRaycasts(const engine::GameObject* go) {
    bool on = true;
    ForEachGroupUp(go, [&](const CanvasGroup& g) { return on = g.blocksRaycasts; });
    return on;
}

}  // namespace keel::uikit
