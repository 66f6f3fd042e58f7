#pragma once
// Canvas, CanvasScaler, CanvasGroup: the root of a UI tree, how it scales to the screen, and
// settings that a subtree shares (alpha, interaction, raycast blocking).
//
//   GameObject* root = GameObject::Create("Canvas", GameObject::TransformKind::Rect);
//   auto* canvas = root->AddComponent<Canvas>();              // screen overlay by default
//   auto* scaler = root->AddComponent<CanvasScaler>();
//   scaler->uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
//   scaler->referenceResolution = {1280, 720};
//   Canvas::ForceUpdateCanvases();                          // layouts, draw lists, meshes now
//   for (const DrawItem& d : canvas->drawList()) ...          // what is drawn, in order
//
// A root canvas drives its own rect transform: in the screen modes it covers the screen in
// canvas units (screen pixels / scaleFactor()). A canvas below another canvas draws as part of
// the root's list. The draw list is rebuilt when the hierarchy changes; meshes when their graphic
// is dirty. Main thread only. Components are owned by their scene objects; pointers returned
// here are borrowed.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/uikit/base_behaviour.h"
#include "platform/uikit/rect_layout.h"
#include "platform/uikit/ui_event.h"

namespace keel::uikit {

class Graphic;
struct CanvasPassData;

enum class CanvasRenderMode { ScreenOverlay, ScreenCamera, World };

// One graphic of a canvas's draw list, in drawing order, with what the renderer needs besides
// its mesh. Rectangles are in screen pixels.
struct DrawItem {
    engine::Handle<Graphic> graphic;
    int depth = 0;                // its place in the list
    Rect screenRect;              // the graphic's on-screen bounds
    float alpha = 1;              // the product of the canvas groups above it
    bool clipped = false;         // under a RectClip: draw only inside clipRect
    Rect clipRect;                // the overlap of every RectClip above it
    int stencilDepth = 0;         // how many Masks it lies under (the mask's own graphic: 0)
    bool visible = true;          // false for a Mask's graphic with showMaskGraphic off
    bool blocksRaycasts = true;   // no canvas group above turns raycasts off
    bool insideMasks = true;      // not wholly cut away by the clip areas above it
    // Where the mesh goes: pose.Apply(vertex) is a mesh point in the root canvas's space.
    RectPose pose;
    // Under Masks with a shape: draw only inside maskRect, the overlap of the screen bounds of
    // their shapes (a rectangular stand-in for the stencil).
    bool masked = false;
    Rect maskRect;
};

class Canvas : public BaseBehaviour {
public:
    Canvas();
    ~Canvas() override;
    // Layout fields: "renderMode", "worldCamera", "sortingOrder", "planeDistance".
    static void Reflect(engine::FieldTable<Canvas>& t);

    CanvasRenderMode renderMode = CanvasRenderMode::ScreenOverlay;
    engine::Handle<Camera> worldCamera;
    int sortingOrder = 0;       // root canvases draw in increasing order, overlays above the rest
    float planeDistance = 100;  // ScreenCamera: how far in front of the camera the canvas sits

    // The CanvasScaler's factor on a root canvas (1 without one); a nested canvas has its root's.
    float scaleFactor() const;
    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    // The camera pointer events on this canvas are seen through (nullptr for ScreenOverlay).
    const Camera* eventCamera() const;

    // The root's graphics in drawing order (hierarchy order, depth first), as of the last
    // update; a nested canvas has an empty list.
    const std::vector<DrawItem>& drawList() const { return m_drawList; }

    // Rebuilds every root canvas now: the before-mesh-rebuild listeners (layout), the draw
    // lists, then every dirty mesh. The UI frame step calls it after LateUpdate.
    static void ForceUpdateCanvases();
    // Refreshes the draw lists (order only when the hierarchy changed) and their rectangles,
    // without layouts or meshes: the raycaster calls it before it looks.
    static void UpdateDrawLists();
    // Called at the start of every ForceUpdateCanvases, before any draw list or mesh is built:
    // layout rebuilds plug in here.
    static EventList<>& beforeMeshRebuild();
    // Root canvases that are active and enabled, in drawing order (the last is on top).
    static std::vector<Canvas*> RootCanvases();

    // A canvas-space point (the root's local space) for a screen point; false when the line of
    // sight misses the canvas plane.
    bool ScreenToCanvas(Vec2 screen, Vec2* canvasPoint) const;

    // The pass's records behind drawList() (canvas_pass.h).
    CanvasPassData& passData() const { return *m_pass; }

private:
    friend struct CanvasPass;
    std::vector<DrawItem> m_drawList;
    std::unique_ptr<CanvasPassData> m_pass;
    uint64_t m_creation = 0;  // ties of sortingOrder go by creation
};

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class CanvasScaler : public BaseBehaviour {
public:
    // Layout fields: "uiScaleMode", "scaleFactor", "referenceResolution", "matchWidthOrHeight".
    static void Reflect(engine::FieldTable<CanvasScaler>& t);

    CanvasScaleMode uiScaleMode = CanvasScaleMode::ConstantPixelSize;
    float scaleFactor = 1;                 // ConstantPixelSize: pixels per canvas unit
    Vec2 referenceResolution{800, 600};    // ScaleWithScreenSize: the design size
    float matchWidthOrHeight = 0;          // 0 match the width, 1 the height, between: blended

    // The factor for the current screen size. ScaleWithScreenSize blends the width and height
    // ratios logarithmically, so 0.5 between a 2x and a 0.5x ratio gives 1.
    float ComputeScaleFactor() const;
};

class CanvasGroup : public BaseBehaviour {
public:
    // Layout fields: "alpha", "interactable", "blocksRaycasts", "ignoreParentGroups".
    static void Reflect(engine::FieldTable<CanvasGroup>& t);

    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;  // the groups above this one no longer count below it

    // The combined settings of the enabled groups at and above go (up to one that ignores its
    // parents): alpha multiplies, the flags must all be on.
    static float GroupAlpha(const engine::GameObject* go);
    static bool GroupsAllowInteraction(const engine::GameObject* go);
    static bool GroupsBlockRaycasts(const engine::GameObject* go);
};

}  // namespace keel::uikit
