// Automatic layout: the vertical list group, the content size fitter and the rebuilder that
// runs them for dirty layout roots once per frame.
#include "platform/uikit/layout.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>

#include "platform/engine/game_object.h"
#include "platform/uikit/canvas.h"
#include "platform/uikit/graphic.h"

namespace keel::uikit {

using engine::Behaviour;
using engine::GameObject;
using engine::RectTransform;
using engine::Transform;

namespace {

// The components of go that are a T and take part in layout (behaviours only when enabled).
// The transform, always the first component, is never one.
template <class T, class F>
void ForEachPart(const GameObject& go, F&& f) {
    const auto& components = go.components();
    for (size_t i = 1; i < components.size(); ++i) {
        // LayoutSource and LayoutController are not component base classes, so the part is found
        // by a cast across the object's bases. A component that is not a T gives nullptr and is
        // passed over.
        auto* t = dynamic_cast<T*>(components[i].get());
        if (!t) continue;
        auto* b = dynamic_cast<Behaviour*>(components[i].get());
        if (!b || b->enabled()) f(t);
    }
}

// Takes a snapshot in component order for callers that store or reorder the parts. ForEachPart
// visits the same parts without building a vector.
template <class T>
std::vector<T*> ActiveParts(const GameObject& go) {
    std::vector<T*> out;
    ForEachPart<T>(go, [&out](T* t) { out.push_back(t); });
    return out;
}

// t as a rect transform, or nullptr. The class is final, so its type test is one comparison.
RectTransform* AsRect(Transform* t) {
    return t && typeid(*t) == typeid(RectTransform) ? static_cast<RectTransform*>(t) : nullptr;
}

// Marks the layout of the object c sits on.
void MarkLayoutOf(const engine::Component& c) {
    if (auto* rt = AsRect(c.transform())) LayoutRebuilder::MarkLayoutDirty(rt);
}

// A disabled group does not count. Switching one off therefore cuts its children out of the layout
// above them, both when climbing to a root and when walking down from it.
bool PlacesChildren(const GameObject& go) {
    for (LayoutController* c : ActiveParts<LayoutController>(go))
        if (c->ControlsChildren()) return true;
    return false;
}

float SizeOn(const RectTransform& rt, int axis) {
    engine::Rect r = rt.rect();
    return axis == 0 ? r.width : r.height;
}

// Puts child at pos (from the parent's left or top edge) with size along axis, anchoring it to
// that edge so the parent's size no longer moves it.
void PlaceChild(RectTransform& child, int axis, float pos, float size) {
    // All four values are read whole and written back with one axis changed, so the height pass
    // keeps the x values that the width pass set.
    engine::Vec2 anchorMin = child.anchorMin(), anchorMax = child.anchorMax();
    engine::Vec2 sizeDelta = child.sizeDelta(), anchored = child.anchoredPosition();
    engine::Vec2 pivot = child.pivot();
    if (axis == 0) {
        anchorMin.x = anchorMax.x = 0;
        sizeDelta.x = size;
        // The anchored position is that of the pivot, not of the edge: pos 10 with size 100 and
        // pivot 0.5 gives 60. With both anchors on one edge, sizeDelta is the size itself.
        anchored.x = pos + size * pivot.x;
    } else {
        anchorMin.y = anchorMax.y = 1;
        sizeDelta.y = size;
        // y grows upward while pos counts down from the top, hence the signs. With pos 10, size 40
        // and pivot.y 0.5 the result is -10 - 20 = -30.
        anchored.y = -pos - size * (1 - pivot.y);
    }
    child.setAnchorMin(anchorMin);
    child.setAnchorMax(anchorMax);
    child.setSizeDelta(sizeDelta);
    child.setAnchoredPosition(anchored);
}

// Hash of what a controller's layout depends on besides its sources: its own size, and for a
// group the identity, order and active flags of its children.
uint64_t Signature(const Behaviour& controller) {
    auto* rt = AsRect(controller.transform());
    // 0 equals the "not seen yet" value, so a controller without a rect transform compares as
    // unchanged and queues nothing.
    if (!rt) return 0;
    uint64_t h = 1469598103934665603ull;
    // Each step multiplies after the xor, so the result depends on order as well as on values.
    // That is how two swapped siblings are noticed.
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    engine::Rect r = rt->rect();
    uint32_t w, hgt;
    static_assert(sizeof(float) == sizeof(uint32_t));
    // The exact bits of the floats are hashed, so even the smallest size change counts; there is
    // no tolerance.
    std::memcpy(&w, &r.width, 4);
    std::memcpy(&hgt, &r.height, 4);
    mix(w);
    mix(hgt);
    auto* lc = dynamic_cast<const LayoutController*>(&controller);
    if (lc && lc->ControlsChildren()) {
        for (int i = 0; i < rt->childCount(); ++i) {
            Transform* child = rt->GetChild(i);
            // Inactive children are mixed in too, with a different flag, so toggling one changes
            // the hash. A child's size is not part of it; size changes reach the rebuilder through
            // explicit marks or through the child's own controller.
            mix(static_cast<uint32_t>(child->gameObject()->GetInstanceID()));
            mix(child->gameObject()->activeSelf() ? 1 : 2);
        }
    }
    return h | 1;  // never 0, the value of "not seen yet"
}

// The state shared by every LayoutRebuilder call. Dirty entries are handles because an object may
// die before the next step. Watched keys are raw pointers, which holds only because the
// controllers' destructors remove them.
struct RebuilderState {
    std::vector<engine::Handle<RectTransform>> dirty;
    std::unordered_map<Behaviour*, uint64_t> watched;  // controller -> signature at last rebuild
    uint64_t rebuilds = 0;
};

// Created on first use, so a controller built or a mark made during static initialization already
// finds it constructed.
RebuilderState& State() {
    static RebuilderState state;
    return state;
}

// Climbs as long as the parent is active and has an enabled group. A fitter on the parent does not
// extend the climb, since it sizes only itself. For an item in a list nested in another list, the
// outer list is the root.
RectTransform* LayoutRootOf(RectTransform* rt) {
    RectTransform* root = rt;
    while (auto* parent = AsRect(root->parent())) {
        if (!parent->gameObject()->activeInHierarchy() || !PlacesChildren(*parent->gameObject()))
            break;
        root = parent;
    }
    return root;
}

// Counts the ancestors: 0 for a top-level transform, 1 for its child.
int Depth(const Transform* t) {
    int d = 0;
    for (; t->parent(); t = t->parent()) ++d;
    return d;
}

// One object of a layout and its enabled layout parts, controllers sizing the object itself
// before those placing its children.
struct LayoutNode {
    // The pointers are raw, so a node list is good only for the rebuild that directly follows its
    // construction.
    RectTransform* rt;
    std::vector<LayoutSource*> sources;
    std::vector<LayoutController*> controllers;
};

// The objects of the layout rooted at root, parents before children: the root and, below every
// object whose group places its children, those active children that carry components.
std::vector<LayoutNode> LayoutTree(RectTransform* root) {
    // The vector is both the result and the queue of a breadth-first walk. Rebuild relies on its
    // order: forward it visits parents first, backward it visits children first.
    std::vector<LayoutNode> nodes;
    nodes.push_back({root, {}, {}});
    // Indexing is deliberate: the push_back below may reallocate the vector, which would
    // invalidate an iterator or a reference to the current node.
    for (size_t i = 0; i < nodes.size(); ++i) {
        RectTransform* rt = nodes[i].rt;
        bool placesChildren = false;
        std::vector<LayoutSource*> sources = ActiveParts<LayoutSource>(*rt->gameObject());
        std::vector<LayoutController*> controllers =
            ActiveParts<LayoutController>(*rt->gameObject());
        // A fitter changes the size that a group on the same object then divides among its
        // children, so it has to run first. Within each kind the component order is kept.
        std::stable_partition(controllers.begin(), controllers.end(),
                              [](LayoutController* c) { return !c->ControlsChildren(); });
        for (LayoutController* c : controllers)
            placesChildren = placesChildren || c->ControlsChildren();
        nodes[i].sources = std::move(sources);
        nodes[i].controllers = std::move(controllers);
        if (!placesChildren) continue;
        // A child with nothing but its transform has no part to run (its group reads its size).
        for (int c = 0; c < rt->childCount(); ++c) {
            auto* child = AsRect(rt->GetChild(c));
            // Inactive children are left out together with everything below them, matching
            // CollectChildren, which gives them no slot.
            if (child && child->gameObject()->activeSelf() &&
                child->gameObject()->components().size() > 1)
                nodes.push_back({child, {}, {}});
        }
    }
    return nodes;
}

void Rebuild(const std::vector<LayoutNode>& nodes) {
    RebuilderState& state = State();
    ++state.rebuilds;
    // Both passes finish for widths before heights begin, so a source whose height depends on its
    // width, such as wrapped text, measures against the final width.
    for (int axis = 0; axis < 2; ++axis) {
        // Backward order means a nested group has its totals ready when the group above reads them
        // as the size of its child.
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
            for (LayoutSource* s : it->sources) s->ComputeLayoutInput(axis);
        // Forward order means a nested group divides the size its parent has just given it, not
        // the old one.
        for (const LayoutNode& node : nodes)
            for (LayoutController* c : node.controllers) c->ApplyLayout(axis);
    }
    // Signatures are taken after both axes because applying a layout resizes controllers. Taken
    // earlier, they would differ at the next frame step and cause another rebuild without any real
    // change.
    for (const LayoutNode& node : nodes)
        for (LayoutController* c : node.controllers) {
            // The lookup uses find, so a controller that was not registered with Watch is passed
            // over instead of being added.
            auto w = state.watched.find(dynamic_cast<Behaviour*>(c));
            if (w != state.watched.end()) w->second = Signature(*w->first);
        }
}

}  // namespace

namespace {

// The child's span along axis inside a parent of span parentSpan (rect() without walking up).
float SpanIn(const RectTransform& child, int axis, float parentSpan) {
    // Stretched anchors take a share of the parent: anchors 0 to 1 with sizeDelta -20 in a parent
    // of 200 give 180. With equal anchors the span is just sizeDelta.
    float anchors = axis == 0 ? child.anchorMax().x - child.anchorMin().x
                              : child.anchorMax().y - child.anchorMin().y;
    return anchors * parentSpan + (axis == 0 ? child.sizeDelta().x : child.sizeDelta().y);
}

// Takes the largest value of each kind separately, then lifts preferred to at least min. Sources
// with min 20, preferred 50 and min 60, preferred 40 combine to min 60, preferred 60.
LayoutSizes ReadSizes(const RectTransform& rt, int axis, float span) {
    LayoutSizes s;
    bool any = false;
    ForEachPart<LayoutSource>(*rt.gameObject(), [&](LayoutSource* src) {
        any = true;
        s.min = std::max(s.min, src->LayoutMin(axis));
        s.preferred = std::max(s.preferred, src->LayoutPreferred(axis));
        s.flexible = std::max(s.flexible, src->LayoutFlexible(axis));
    });
    // The flag separates an object without enabled sources, which keeps its span, from one whose
    // sources all report 0, which really wants no space.
    if (!any) return {0, span, 0};
    s.preferred = std::max(s.preferred, s.min);
    return s;
}

}  // namespace

// Reads what the sources currently report and does not ask them to measure. Outside a rebuild,
// ComputeLayoutInput has to run first for fresh values.
LayoutSizes ReadLayoutSizes(const RectTransform& rt, int axis) {
    return ReadSizes(rt, axis, SizeOn(rt, axis));
}

// ---- VerticalLayoutGroup ----

namespace {
// The values run row by row, three to a row, and must match the numbers of TextAnchor because
// fields are read and written through them.
const std::initializer_list<engine::EnumName> ANCHOR_NAMES = {
    {"UpperLeft", 0},  {"UpperCenter", 1},  {"UpperRight", 2},
    {"MiddleLeft", 3}, {"MiddleCenter", 4}, {"MiddleRight", 5},
    {"LowerLeft", 6},  {"LowerCenter", 7},  {"LowerRight", 8},
};
}  // namespace

const std::initializer_list<engine::EnumName>& TextAnchorNames() {
    return ANCHOR_NAMES;
}

void VerticalLayoutGroup::Reflect(engine::FieldTable<VerticalLayoutGroup>& t) {
    using namespace engine;
    constexpr uint32_t ALL = Save | Clone | Dump | Script;
    // Each side of the padding as a field of its own.
    auto side = [&t](const char* name, int RectOffset::*member) {
        t.Property(
            name, [member](const VerticalLayoutGroup& g) { return int32_t{g.m_padding.*member}; },
            [member](VerticalLayoutGroup& g, int32_t v) {
                // Goes through setPadding with a changed copy, so a side written through the field
                // table gets the same comparison and dirty mark as a direct call.
                RectOffset p = g.m_padding;
                p.*member = v;
                g.setPadding(p);
            },
            ALL);
    };
    side("paddingLeft", &RectOffset::left);
    side("paddingRight", &RectOffset::right);
    side("paddingTop", &RectOffset::top);
    side("paddingBottom", &RectOffset::bottom);
    // Bound to the setters rather than the members, so writing a field also marks the layout.
    t.Property("spacing", &VerticalLayoutGroup::spacing, &VerticalLayoutGroup::setSpacing, ALL);
    t.EnumProperty("childAlignment", &VerticalLayoutGroup::childAlignment,
                   &VerticalLayoutGroup::setChildAlignment, ANCHOR_NAMES, ALL);
    t.Property("childControlWidth", &VerticalLayoutGroup::childControlWidth,
               &VerticalLayoutGroup::setChildControlWidth, ALL);
    t.Property("childControlHeight", &VerticalLayoutGroup::childControlHeight,
               &VerticalLayoutGroup::setChildControlHeight, ALL);
    t.Property("childForceExpandWidth", &VerticalLayoutGroup::childForceExpandWidth,
               &VerticalLayoutGroup::setChildForceExpandWidth, ALL);
    t.Property("childForceExpandHeight", &VerticalLayoutGroup::childForceExpandHeight,
               &VerticalLayoutGroup::setChildForceExpandHeight, ALL);
}

// Watching starts with signature 0, which differs from any real signature, so the first frame step
// that finds the group active and enabled queues its layout without a setter call.
VerticalLayoutGroup::VerticalLayoutGroup() {
    LayoutRebuilder::Watch(this);
}
// Required: the frame step dereferences each watched pointer, and an entry left behind would point
// to a destroyed group.
VerticalLayoutGroup::~VerticalLayoutGroup() {
    LayoutRebuilder::Unwatch(this);
}

// Setters only queue a mark. Changing several settings in a row costs one rebuild at the next
// frame step, and setting an equal value costs none.
void VerticalLayoutGroup::setPadding(RectOffset p) {
    if (Change(m_padding, p)) MarkLayoutOf(*this);
}
void VerticalLayoutGroup::setSpacing(float s) {
    if (Change(m_spacing, s)) MarkLayoutOf(*this);
}
void VerticalLayoutGroup::setChildAlignment(TextAnchor a) {
    if (Change(m_childAlignment, a)) MarkLayoutOf(*this);
}
// In the paired arrays index 0 is width and index 1 is height, the same numbers as the axis
// argument.
void VerticalLayoutGroup::setChildControlWidth(bool on) {
    if (Change(m_childControl[0], on)) MarkLayoutOf(*this);
}
void VerticalLayoutGroup::setChildControlHeight(bool on) {
    if (Change(m_childControl[1], on)) MarkLayoutOf(*this);
}
void VerticalLayoutGroup::setChildForceExpandWidth(bool on) {
    if (Change(m_childForceExpand[0], on)) MarkLayoutOf(*this);
}
void VerticalLayoutGroup::setChildForceExpandHeight(bool on) {
    if (Change(m_childForceExpand[1], on)) MarkLayoutOf(*this);
}

// The raw pointers are refreshed on every measurement. Children without any component besides the
// transform are included here, although LayoutTree gives them no node.
void VerticalLayoutGroup::CollectChildren() {
    m_children.clear();
    Transform* t = transform();
    for (int i = 0; i < t->childCount(); ++i) {
        auto* child = AsRect(t->GetChild(i));
        if (child && child->gameObject()->activeSelf()) m_children.push_back(child);
    }
}

void VerticalLayoutGroup::ComputeLayoutInput(int axis) {
    auto* self = AsRect(transform());
    if (!self) return;
    CollectChildren();
    const float span = SizeOn(*self, axis);
    std::vector<LayoutSizes>& sizes = m_childSizes[axis];
    sizes.clear();
    LayoutSizes total;
    for (RectTransform* child : m_children) {
        // The child's span before this layout, used as its size when the group does not control
        // the axis, and as the fallback for a controlled child without sources.
        float own = SpanIn(*child, axis, span);
        LayoutSizes s =
            m_childControl[axis] ? ReadSizes(*child, axis, own) : LayoutSizes{own, own, 0};
        // Force expand makes each child take at least one share of free space. It also feeds the
        // group's own total, so the group in turn reports itself as flexible to a group above it.
        if (m_childForceExpand[axis]) s.flexible = std::max(s.flexible, 1.0f);
        sizes.push_back(s);
        // Widths overlap in a vertical stack, so the widest child decides; heights add up.
        if (axis == 0) {
            total.min = std::max(total.min, s.min);
            total.preferred = std::max(total.preferred, s.preferred);
            total.flexible = std::max(total.flexible, s.flexible);
        } else {
            total.min += s.min;
            total.preferred += s.preferred;
            total.flexible += s.flexible;
        }
    }
    float pad = axis == 0 ? m_padding.horizontal() : m_padding.vertical();
    // The empty check matters because size() - 1 would wrap around for no children. Preferred
    // heights 20, 30 and 50 with spacing 5 and vertical padding 20 give 100 + 10 + 20 = 130.
    float gaps = axis == 1 && !m_children.empty() ? m_spacing * (m_children.size() - 1) : 0;
    m_total[axis] = {total.min + pad + gaps, total.preferred + pad + gaps, total.flexible};
    m_inputReady[axis] = true;
}

void VerticalLayoutGroup::ApplyLayout(int axis) {
    auto* self = AsRect(transform());
    if (!self) return;
    // Covers a direct call without a preceding measurement; inside a rebuild the input is already
    // there.
    if (!m_inputReady[axis]) ComputeLayoutInput(axis);
    m_inputReady[axis] = false;  // the next rebuild measures again
    const std::vector<LayoutSizes>& sizes = m_childSizes[axis];
    const float span = SizeOn(*self, axis);
    const float inner = span - (axis == 0 ? m_padding.horizontal() : m_padding.vertical());
    const float start = axis == 0 ? m_padding.left : m_padding.top;
    const float align = axis == 0 ? AnchorX(m_childAlignment) : AnchorFromTop(m_childAlignment);
    const bool control = m_childControl[axis];
    if (axis == 0) {
        for (size_t i = 0; i < m_children.size(); ++i) {
            const LayoutSizes& s = sizes[i];
            // With inner 180, a child of min 50 and preferred 120 gets 180 if flexible and 120 if
            // not. A min of 200 wins over inner and overflows. An uncontrolled child keeps its
            // span, which PlaceChild turns into a fixed size, so a stretched child stops following
            // the parent's width.
            float size = !control         ? SpanIn(*m_children[i], 0, span)
                         : s.flexible > 0 ? std::max(s.min, inner)
                                          : std::max(s.min, std::min(s.preferred, inner));
            PlaceChild(*m_children[i], 0, start + (inner - size) * align, size);
        }
        return;
    }
    // Along the list: each child gets a slot between its min and preferred size when space is
    // short, or its preferred size plus its share of the rest by flexibility.
    LayoutSizes total;
    // Summed again from the children because m_total also contains padding and gaps, which are
    // taken out of the space here.
    for (const LayoutSizes& s : sizes) {
        total.min += s.min;
        total.preferred += s.preferred;
        total.flexible += s.flexible;
    }
    const float gaps = m_children.empty() ? 0 : m_spacing * (m_children.size() - 1);
    const float space = inner - gaps;
    const float range = total.preferred - total.min;
    const bool shrink = space < total.preferred;
    // Says how far each child sits between min and preferred. Children of 20 to 60 and 40 to 80 in
    // a space of 100 give (100 - 60) / 80 = 0.5, so slots of 40 and 60. Below the total min the
    // clamp leaves every child at its min and the list overflows.
    const float t =
        shrink && range > 0 ? std::clamp((space - total.min) / range, 0.0f, 1.0f) : 0.0f;
    // Space 200 with a preferred total of 100 and flexible values 1 and 3 gives 25 per share, so
    // the children grow by 25 and 75. The test on the total avoids a division by zero.
    const float perFlex =
        !shrink && total.flexible > 0 ? (space - total.preferred) / total.flexible : 0;
    auto slotOf = [&](const LayoutSizes& s) {
        return shrink ? s.min + (s.preferred - s.min) * t : s.preferred + s.flexible * perFlex;
    };
    float used = gaps;
    for (const LayoutSizes& s : sizes) used += slotOf(s);
    // Alignment shifts the whole list by the unused space. When flexible children fill that space
    // nothing is left to shift; when the list overflows the rest is negative, and align 0.5
    // spreads the excess over both ends.
    float pos = start + (inner - used) * align;
    for (size_t i = 0; i < m_children.size(); ++i) {
        float slot = slotOf(sizes[i]);
        float size = control ? slot : SpanIn(*m_children[i], 1, span);
        // An uncontrolled child may be smaller than its slot and is aligned inside it: height 40
        // in a slot of 80 with align 0.5 starts 20 lower. The next position advances by the slot,
        // not by the child's height.
        PlaceChild(*m_children[i], 1, pos + (slot - size) * align, size);
        pos += slot + m_spacing;
    }
}

// ---- ContentSizeFitter ----

void ContentSizeFitter::Reflect(engine::FieldTable<ContentSizeFitter>& t) {
    using namespace engine;
    constexpr uint32_t ALL = Save | Clone | Dump | Script;
    // The numbers follow the order of FitMode, so reordering that enum means changing them too.
    const std::initializer_list<EnumName> modes = {
        {"Unconstrained", 0}, {"MinSize", 1}, {"PreferredSize", 2}};
    t.EnumProperty("horizontalFit", &ContentSizeFitter::horizontalFit,
                   &ContentSizeFitter::setHorizontalFit, modes, ALL);
    t.EnumProperty("verticalFit", &ContentSizeFitter::verticalFit,
                   &ContentSizeFitter::setVerticalFit, modes, ALL);
}

// Registered like the group, so a new fitter is picked up by the frame step even when no setter
// runs.
ContentSizeFitter::ContentSizeFitter() {
    LayoutRebuilder::Watch(this);
}
// Removes the raw pointer before it dangles in the watched map.
ContentSizeFitter::~ContentSizeFitter() {
    LayoutRebuilder::Unwatch(this);
}

void ContentSizeFitter::setHorizontalFit(FitMode m) {
    if (Change(m_fit[0], m)) MarkLayoutOf(*this);
}
void ContentSizeFitter::setVerticalFit(FitMode m) {
    if (Change(m_fit[1], m)) MarkLayoutOf(*this);
}

// Relies on the sources of its own object having been measured on this axis, which Rebuild does
// first. Without an enabled source min is 0 and preferred is the current size, so MinSize
// collapses the rect while PreferredSize leaves it as it is.
void ContentSizeFitter::ApplyLayout(int axis) {
    auto* rt = AsRect(transform());
    if (!rt || m_fit[axis] == FitMode::Unconstrained) return;
    LayoutSizes s = ReadLayoutSizes(*rt, axis);
    rt->SetSizeWithCurrentAnchors(axis, m_fit[axis] == FitMode::MinSize ? s.min : s.preferred);
}

// ---- LayoutRebuilder ----

void LayoutRebuilder::MarkLayoutDirty(RectTransform* rt) {
    if (!rt) return;
    // Duplicates are allowed here; the frame step merges marks that lead to the same root.
    State().dirty.emplace_back(rt);
}

// Starts at rt itself without climbing to a higher root, so groups above it are not run.
void LayoutRebuilder::ForceRebuild(RectTransform* rt) {
    if (!rt) return;
    Rebuild(LayoutTree(rt));
    auto& dirty = State().dirty;
    // Erased after the rebuild, so marks on rt made while it ran go too. Marks on its descendants
    // stay queued for the next frame step.
    dirty.erase(std::remove(dirty.begin(), dirty.end(), engine::Handle<RectTransform>(rt)),
                dirty.end());
}

int LayoutRebuilder::RebuildDirtyLayouts() {
    RebuilderState& state = State();
    for (auto& [controller, last] : state.watched) {
        if (!controller->isActiveAndEnabled()) {
            last = 0;  // noticed again once back on
            continue;
        }
        // The stored signature is left alone here; Rebuild writes it once the layout has been
        // applied and the sizes are final.
        if (Signature(*controller) != last)
            if (auto* rt = AsRect(controller->transform())) state.dirty.emplace_back(rt);
    }
    std::vector<engine::Handle<RectTransform>> marked;
    marked.swap(state.dirty);  // marks made while rebuilding wait for the next step
    std::vector<RectTransform*> roots;
    for (const auto& h : marked) {
        RectTransform* rt = h.Get();
        // A handle can outlive its object, and a marked object may have been deactivated since.
        // Both are dropped; when an object comes back, its watched controllers queue it again.
        if (!rt || !rt->gameObject()->activeInHierarchy()) continue;
        RectTransform* root = LayoutRootOf(rt);
        // Many marks inside one list, for example from ten changed texts, collapse to a single
        // root.
        if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
    }
    std::stable_sort(roots.begin(), roots.end(),
                     [](RectTransform* a, RectTransform* b) { return Depth(a) < Depth(b); });
    std::unordered_set<RectTransform*> done;
    int rebuilt = 0;
    for (RectTransform* root : roots) {
        if (done.count(root)) continue;  // already rebuilt inside a parent's layout
        std::vector<LayoutNode> nodes = LayoutTree(root);
        bool any = false;
        for (const LayoutNode& n : nodes) {
            any = any || !n.controllers.empty();
            done.insert(n.rt);
        }
        // A marked object outside any layout, such as a text with no group or fitter, ends here.
        // It is not measured, and it adds nothing to the returned count or to rebuildCount.
        if (!any) continue;  // nothing places or sizes anything here
        Rebuild(nodes);
        ++rebuilt;
    }
    return rebuilt;
}

// Sees queued marks only. A resize or a child change that the frame step would find by signature
// does not show here beforehand.
bool LayoutRebuilder::HasDirtyLayouts() {
    return !State().dirty.empty();
}

uint64_t LayoutRebuilder::rebuildCount() {
    return State().rebuilds;
}

void LayoutRebuilder::Watch(Behaviour* controller) {
    // emplace leaves an existing entry alone, so watching the same controller twice keeps its last
    // signature.
    State().watched.emplace(controller, 0);
}
void LayoutRebuilder::Unwatch(Behaviour* controller) {
    State().watched.erase(controller);
}

namespace {
// Graphics announce preferred-size changes and the canvas pass asks for layouts before it
// builds meshes: the rebuilder answers both from program start.
[[maybe_unused]] const bool HOOKED = [] {
    // Marking only appends to the queue, so a graphic may announce a change even while a rebuild
    // is running; that mark is handled at the next step.
    Graphic::layoutDirtied().AddListener(
        [](RectTransform* rt) { LayoutRebuilder::MarkLayoutDirty(rt); });
    // The number of rebuilt roots is of no use to the canvas pass and is dropped.
    Canvas::beforeMeshRebuild().AddListener([] { LayoutRebuilder::RebuildDirtyLayouts(); });
    return true;
}();
}  // namespace

}  // namespace keel::uikit
