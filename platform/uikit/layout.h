#pragma once
// Automatic layout: components that report sizes (LayoutSource), components that set rects
// (LayoutController), the vertical list group, the content size fitter and the rebuilder.
//
//   auto* list = content->AddComponent<VerticalLayoutGroup>();
//   list->setSpacing(8);  list->setPadding({10, 10, 10, 10});
//   content->AddComponent<ContentSizeFitter>()->setVerticalFit(FitMode::PreferredSize);
//   LayoutRebuilder::ForceRebuild(rt);        // or wait for the next UI frame step
//
// A rebuild of one root runs widths before heights: on each axis every source in the subtree
// computes its input (children first), then every controller applies it (parents first; on one
// object a fitter before a group). Setters mark the layout dirty; the UI frame step rebuilds each
// dirty root once. Components are owned by their scene objects; the rebuilder keeps handles only.
// Main thread only.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/engine/component_registry.h"
#include "platform/engine/object.h"
#include "platform/engine/rect_transform.h"
#include "platform/uikit/text_anchor.h"

namespace keel::uikit {

// Sets field to value; true when that changed it (setters mark their layout dirty then).
template <class V>
bool Change(V& field, V value) {
    if (field == value) return false;
    field = std::move(value);
    return true;
}

inline constexpr int AXIS_HORIZONTAL = 0;
inline constexpr int AXIS_VERTICAL = 1;

// Reports the size a component wants along one axis (0 horizontal, 1 vertical). The rebuilder
// calls ComputeLayoutInput(axis) before reading the three values on that axis; on the vertical
// axis the widths are already applied.
class LayoutSource {
public:
    virtual ~LayoutSource() = default;
    virtual void ComputeLayoutInput(int /*axis*/) {}
    virtual float LayoutMin(int /*axis*/) { return 0; }
    virtual float LayoutPreferred(int /*axis*/) { return 0; }
    // Share of the free space it takes (0 none).
    virtual float LayoutFlexible(int /*axis*/) { return 0; }
};

// Sets rects along one axis: its own (a fitter) or its children's (a group).
class LayoutController {
public:
    virtual ~LayoutController() = default;
    virtual void ApplyLayout(int axis) = 0;
    // Whether it places the children of its object (then they belong to the same rebuild).
    virtual bool ControlsChildren() const { return false; }
};

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
    friend bool operator==(RectOffset a, RectOffset b) = default;
};

// Min, preferred and flexible size of a rect along one axis, as a group sees its child: the
// largest of its enabled sources; a rect without sources keeps its current size as preferred.
struct LayoutSizes {
    float min = 0, preferred = 0, flexible = 0;
};
LayoutSizes ReadLayoutSizes(const engine::RectTransform& rt, int axis);

// Stacks its active children from top to bottom.
class VerticalLayoutGroup : public engine::Behaviour, public LayoutSource, public LayoutController {
public:
    // Fields: "paddingLeft", "paddingRight", "paddingTop", "paddingBottom", "spacing",
    // "childAlignment", "childControlWidth", "childControlHeight", "childForceExpandWidth",
    // "childForceExpandHeight".
    static void Reflect(engine::FieldTable<VerticalLayoutGroup>& t);
    VerticalLayoutGroup();
    ~VerticalLayoutGroup() override;

    RectOffset padding() const { return m_padding; }
    void setPadding(RectOffset p);
    float spacing() const { return m_spacing; }
    void setSpacing(float s);
    TextAnchor childAlignment() const { return m_childAlignment; }
    void setChildAlignment(TextAnchor a);
    bool childControlWidth() const { return m_childControl[0]; }
    void setChildControlWidth(bool on);
    bool childControlHeight() const { return m_childControl[1]; }
    void setChildControlHeight(bool on);
    bool childForceExpandWidth() const { return m_childForceExpand[0]; }
    void setChildForceExpandWidth(bool on);
    bool childForceExpandHeight() const { return m_childForceExpand[1]; }
    void setChildForceExpandHeight(bool on);

    // Measures the active children along axis; ApplyLayout(axis) places them by that input
    // (measuring first when it was not).
    void ComputeLayoutInput(int axis) override;
    float LayoutMin(int axis) override { return m_total[axis].min; }
    float LayoutPreferred(int axis) override { return m_total[axis].preferred; }
    float LayoutFlexible(int axis) override { return m_total[axis].flexible; }
    void ApplyLayout(int axis) override;
    bool ControlsChildren() const override { return true; }

private:
    void CollectChildren();

    RectOffset m_padding;
    float m_spacing = 0;
    TextAnchor m_childAlignment = TextAnchor::UpperLeft;
    bool m_childControl[2] = {true, true};
    bool m_childForceExpand[2] = {true, true};
    // The input of the last ComputeLayoutInput per axis.
    std::vector<engine::RectTransform*> m_children;
    std::vector<LayoutSizes> m_childSizes[2];
    LayoutSizes m_total[2];
    bool m_inputReady[2] = {false, false};
};

enum class FitMode { Unconstrained, MinSize, PreferredSize };

// Sizes its own rect to the min or preferred size of the sources on its object.
class ContentSizeFitter : public engine::Behaviour, public LayoutController {
public:
    // Fields: "horizontalFit", "verticalFit" ("Unconstrained", "MinSize", "PreferredSize").
    static void Reflect(engine::FieldTable<ContentSizeFitter>& t);
    ContentSizeFitter();
    ~ContentSizeFitter() override;

    FitMode horizontalFit() const { return m_fit[0]; }
    void setHorizontalFit(FitMode m);
    FitMode verticalFit() const { return m_fit[1]; }
    void setVerticalFit(FitMode m);

    void ApplyLayout(int axis) override;

private:
    FitMode m_fit[2] = {FitMode::Unconstrained, FitMode::Unconstrained};
};

class LayoutRebuilder {
public:
    // Marks the layout rt belongs to for the next frame step; nothing is computed now. The
    // root is the highest ancestor reached through parents whose groups place their children.
    static void MarkLayoutDirty(engine::RectTransform* rt);
    // Rebuilds the layout rooted at rt now (a root found as MarkLayoutDirty finds it).
    static void ForceRebuild(engine::RectTransform* rt);
    // The UI frame step: marks the layouts whose controllers are new, re-enabled, resized or
    // whose group children were added, removed, reordered, activated or deactivated, then
    // rebuilds every dirty root once, parents first. Returns how many roots it rebuilt.
    static int RebuildDirtyLayouts();
    // Whether a rebuild is waiting.
    static bool HasDirtyLayouts();
    // Total rebuilds of roots so far (the frame step's and ForceRebuild's).
    static uint64_t rebuildCount();

    // Internal to the controllers: they are watched for changes from construction on.
    static void Watch(engine::Behaviour* controller);
    static void Unwatch(engine::Behaviour* controller);
};

// The names of TextAnchor values in layouts.
const std::initializer_list<engine::EnumName>& TextAnchorNames();

}  // namespace keel::uikit
