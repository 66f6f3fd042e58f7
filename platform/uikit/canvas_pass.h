#pragma once
// Internal to the UI toolkit: the canvas pass. It walks a root canvas's hierarchy into a draw
// order (only when the hierarchy changed), refreshes the rectangles and clip areas of that order
// (only when a transform, the screen or the camera changed) and its group values, rebuilds dirty
// meshes, and raycasts the order from its end.
//
//   CanvasPass::Update(*canvas);                    // order if stale, then geometry
//   CanvasPass::Raycast(*canvas, screen, &hits);    // topmost first
//
// Main thread only. The records belong to their canvas; they hold objects by handle.

#include <cstdint>
#include <vector>

#include "platform/uikit/canvas.h"
#include "platform/uikit/mask.h"
#include "platform/uikit/pointer_event.h"

namespace keel::uikit {

struct CanvasPassData {
    struct Node {
        engine::Handle<engine::RectTransform> rt;
        int parent;
    };
    struct Group {
        engine::Handle<CanvasGroup> group;
        int parent;
        float alpha = 1;
        bool blocks = true;
    };
    struct Clip {
        engine::Handle<RectClip> clip;
        int node;
        int parent;
        Rect canvasRect;  // the overlap with every clip above
    };
    struct MaskRef {
        engine::Handle<Mask> mask;
        int parent;
        int depth;  // masks at and above, this one included
        int node;
        Rect canvasRect;  // the overlap of the shapes at and above
        bool shaped;      // some mask at or above has a shape
    };
    struct Item {
        engine::Handle<Graphic> graphic;
        int node;
        int group;  // indices into groups, clips, masks; -1 for none
        int clip;
        int mask;
        engine::Handle<Mask> ownMask;  // when this graphic is the shape of its object's mask
        bool maskableType;             // a MaskableGraphic (whose maskable flag then counts)
        Rect canvasBounds;
    };

    std::vector<Node> nodes;  // depth first, parents before children
    std::vector<RectPose> poses;  // per node, in the root canvas's space
    std::vector<Group> groups;
    std::vector<Clip> clips;
    std::vector<MaskRef> masks;
    std::vector<Item> items;  // one per drawn graphic, in drawing order
    uint64_t builtAt = 0;     // HierarchyVersion() the order was walked at

    // What the rectangles were last computed for, besides the transforms.
    struct View {
        int screenWidth = 0, screenHeight = 0;
        const Camera* camera = nullptr;
        float orthographicSize = 0;
        friend bool operator==(const View&, const View&) = default;
    };
    View view;
    uint64_t geometryAt = 0;     // TransformVersion() of the rectangles
    uint64_t geometryOrder = 0;  // builtAt of the rectangles
};

struct CanvasPass {
    static void Update(Canvas& canvas);
    static void RebuildMeshes(Canvas& canvas);
    static void Raycast(const Canvas& canvas, Vec2 screen, std::vector<RaycastHit>& out);

private:
    static void DriveRoot(Canvas& canvas);
    static void Build(Canvas& canvas);
    static void Walk(engine::GameObject* go, int parentNode, int group, int clip, int mask,
                     CanvasPassData& data);
    static void Refresh(Canvas& canvas);
    static CanvasPassData::View ViewOf(const Canvas& canvas);
    static void RefreshGeometry(Canvas& canvas);  // poses, clip areas, bounds, screen rectangles
    static void RefreshValues(Canvas& canvas);    // group values and the flags read each time
};

}  // namespace keel::uikit
