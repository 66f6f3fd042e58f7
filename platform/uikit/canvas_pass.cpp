// The canvas pass: draw order, per-frame geometry and group values, meshes and raycasts.
#include "platform/uikit/canvas_pass.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/hierarchy_version.h"
#include "platform/engine/log.h"
#include "platform/engine/screen.h"

namespace keel::uikit {
namespace {

// The screen bounds of a canvas-space rectangle, through the root's world pose and camera.
Rect ToScreen(Rect r, const RectPose& root, const Camera* cam) {
    // Scaling and shifting keep an upright rectangle upright, so the pose's bounds are enough
    // here. A camera or a rotation needs the four corners below.
    if (!cam && !root.rotated) {  // an overlay: screen = root position + root scale * point
        RectPose flat = root;
        flat.rect = r;
        return flat.Bounds();
    }
    Vec2 c[4] = {r.Min(), {r.x, r.Max().y}, r.Max(), {r.Max().x, r.y}};
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    for (int i = 0; i < 4; ++i) {
        Vec2 s = WorldToScreen(root.Apply(c[i]), cam);
        // The first corner seeds all four limits. Without the i == 0 test, corners between x 300
        // and 500 would give a left edge of 0, the starting value.
        if (i == 0 || s.x < x0) x0 = s.x;
        if (i == 0 || s.x > x1) x1 = s.x;
        if (i == 0 || s.y < y0) y0 = s.y;
        if (i == 0 || s.y > y1) y1 = s.y;
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Whether masks and clip areas cut the item's graphic g.
// Equal but for float rounding (a value read back after a round trip through the transform).
bool Near(float a, float b) { return std::fabs(a - b) <= 1e-5f * (1 + std::fabs(a)); }
// The tolerance grows with the first argument: 1e-5 at 0, about 0.01 at 1000.
bool Near(Vec3 a, Vec3 b) { return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z); }
bool Near(Quat a, Quat b) { return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z) && Near(a.w, b.w); }

bool IsMaskable(const CanvasPassData::Item& item, const Graphic& g) {
    // The static_cast relies on maskableType, which Walk sets from a dynamic_cast of the same
    // graphic. Graphics of other types have no maskable flag and are always cut.
    return !item.maskableType || static_cast<const MaskableGraphic&>(g).maskable;
}

}  // namespace

void CanvasPass::Update(Canvas& canvas) {
    // The root is placed first because its setters can move the transform counter that Refresh
    // compares. Build must also precede Refresh, which sizes its arrays by the nodes and items
    // found.
    DriveRoot(canvas);
    if (canvas.m_pass->builtAt != engine::HierarchyVersion()) Build(canvas);
    Refresh(canvas);
}

void CanvasPass::DriveRoot(Canvas& canvas) {
    // A screen canvas covers the screen: its rectangle is the screen in canvas units, centred on
    // the screen (overlay, world units = pixels) or on the camera's view plane. Values are set
    // only when they differ, so a still canvas leaves the transform counter where it was.
    engine::RectTransform* rt = canvas.rectTransform();
    if (!rt || canvas.renderMode == CanvasRenderMode::World) return;
    const float s = canvas.scaleFactor();
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    const Camera* cam = canvas.eventCamera();
    float unit = s;
    Vec3 centre{w * 0.5f, h * 0.5f, 0};
    Quat rotation;
    if (cam) {
        // unit is world units per canvas unit: with s 2 and 0.01 world units per pixel it is 0.02.
        // Without a camera a world unit is a pixel, so s alone serves.
        unit = s * cam->WorldUnitsPerPixel();
        centre = cam->transform()->position() + cam->forward() * canvas.planeDistance;
        rotation = cam->transform()->rotation();
    }
    // A 1920x1080 screen at factor 1.5 gives a canvas of 1280x720 units.
    const Vec2 size{w / s, h / s};
    if (!(rt->sizeDelta() == size)) rt->setSizeDelta(size);
    if (!Near(rt->rotation(), rotation)) rt->setRotation(rotation);
    engine::Transform* parent = rt->parent();
    Vec3 parentScale = parent ? parent->lossyScale() : Vec3{1, 1, 1};
    // Dividing by the parent's scale makes the world scale come out as unit: under a parent scaled
    // by 2, a unit of 1 needs a local scale of 0.5.
    Vec3 scale = Vec3::Divide({unit, unit, unit}, parentScale);
    if (!Near(rt->localScale(), scale)) rt->setLocalScale(scale);
    Vec2 pivot = rt->pivot();
    // A transform's position is that of its pivot, not its centre. For 1280x720 with pivot (0, 0)
    // the offset is (-640, -360); times a unit of 1.5 and added to the centre (960, 540), this
    // puts the pivot at the screen's origin.
    Vec3 offset{(pivot.x - 0.5f) * size.x, (pivot.y - 0.5f) * size.y, 0};
    Vec3 position = centre + rotation * (offset * unit);
    if (!Near(rt->position(), position)) rt->setPosition(position);
}

void CanvasPass::Build(Canvas& canvas) {
    CanvasPassData& d = *canvas.m_pass;
    // The records refer to each other by index, so all five lists are emptied and refilled
    // together.
    d.nodes.clear();
    d.groups.clear();
    d.clips.clear();
    d.masks.clear();
    d.items.clear();
    if (canvas.rectTransform()) Walk(canvas.gameObject(), -1, -1, -1, -1, d);
    // Stamped even when there is no rect transform to walk, so an empty result is also kept until
    // the hierarchy changes.
    d.builtAt = engine::HierarchyVersion();
}

// Appends depth first, so a record's parent index always names an earlier one; the refresh steps
// rely on this to resolve parents in a single forward pass. group, clip and mask are copies: what
// an object adds reaches its children but not its siblings.
void CanvasPass::Walk(engine::GameObject* go, int parentNode, int group, int clip, int mask,
                      CanvasPassData& d) {
    if (!go->activeInHierarchy()) return;
    auto* rt = dynamic_cast<engine::RectTransform*>(go->transform());
    if (!rt) return;  // a plain transform ends the UI below it
    const int node = static_cast<int>(d.nodes.size());
    d.nodes.push_back({rt, parentNode});
    // The object's own groups count for its graphics; its clip and mask only for its children.
    for (const auto& c : go->components()) {
        if (auto* g = dynamic_cast<CanvasGroup*>(c.get()); g && g->enabled()) {
            // Several groups on one object form a chain, each the parent of the next. Finishing
            // this loop before any item is pushed makes them count whatever the component order.
            d.groups.push_back({g, group});
            group = static_cast<int>(d.groups.size()) - 1;
        }
    }
    Mask* ownMask = nullptr;
    RectClip* ownClip = nullptr;
    for (const auto& c : go->components()) {
        // Found before the graphics are visited, so a graphic listed ahead of its Mask is still
        // recognised as the shape. The first enabled component of each kind wins.
        if (auto* m = dynamic_cast<Mask*>(c.get()); m && m->enabled() && !ownMask) ownMask = m;
        if (auto* r = dynamic_cast<RectClip*>(c.get()); r && r->enabled() && !ownClip) ownClip = r;
    }
    Graphic* shape = ownMask ? ownMask->graphic() : nullptr;
    for (const auto& c : go->components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || !g->enabled()) continue;
        d.items.push_back({g, node, group, clip, mask, g == shape ? ownMask : nullptr,
                           dynamic_cast<MaskableGraphic*>(g) != nullptr, {}});
    }
    if (ownClip) {
        d.clips.push_back({ownClip, node, clip, {}});
        clip = static_cast<int>(d.clips.size()) - 1;
    }
    if (ownMask) {
        // Depth counts this mask too: one below two others gets 3.
        int depth = mask >= 0 ? d.masks[mask].depth + 1 : 1;
        d.masks.push_back({ownMask, mask, depth, node, {}, false});
        mask = static_cast<int>(d.masks.size()) - 1;
    }
    for (const auto& child : go->children()) Walk(child.get(), node, group, clip, mask, d);
}

CanvasPassData::View CanvasPass::ViewOf(const Canvas& canvas) {
    const Camera* cam = canvas.eventCamera();
    // A change of orthographicSize alters the projection without moving a transform, so it is
    // compared along with the screen size and camera.
    return {engine::Screen::width(), engine::Screen::height(), cam,
            cam ? cam->orthographicSize : 0};
}

void CanvasPass::Refresh(Canvas& canvas) {
    CanvasPassData& d = *canvas.m_pass;
    // Rectangles change only with a transform, the order, the screen or the camera.
    const CanvasPassData::View view = ViewOf(canvas);
    // The order is compared as well because a new walk may put other nodes at the same indices,
    // even when no transform has moved.
    if (d.geometryAt != engine::TransformVersion() || d.geometryOrder != d.builtAt ||
        !(d.view == view)) {
        RefreshGeometry(canvas);
        d.geometryAt = engine::TransformVersion();
        d.geometryOrder = d.builtAt;
        d.view = view;
    }
    // Runs on every update: group alpha and the flags are plain fields, and writing them moves no
    // counter.
    RefreshValues(canvas);
}

void CanvasPass::RefreshGeometry(Canvas& canvas) {
    CanvasPassData& d = *canvas.m_pass;
    d.poses.resize(d.nodes.size());
    for (size_t i = 0; i < d.nodes.size(); ++i) {
        const engine::RectTransform* rt = d.nodes[i].rt.Get();
        if (!rt) {  // destroyed since the walk: nothing of it is drawn or hit
            d.poses[i] = RectPose{};
            continue;
        }
        if (d.nodes[i].parent < 0) {
            // The root's own pose is left at identity, which makes its local space the common
            // space for all poses. Each child composes with a parent pose computed earlier in this
            // loop.
            d.poses[i] = RectPose{};
            d.poses[i].rect = rt->rect();
        } else {
            d.poses[i] = ComposePose(*rt, d.poses[static_cast<size_t>(d.nodes[i].parent)]);
        }
    }
    for (CanvasPassData::Clip& c : d.clips) {
        Rect own = d.poses[static_cast<size_t>(c.node)].Bounds();
        // Each area already includes those above it, so later tests need only the innermost clip.
        // A clip over x 0 to 100 inside one over 60 to 160 leaves 60 to 100.
        c.canvasRect = c.parent >= 0 ? Intersect(own, d.clips[static_cast<size_t>(c.parent)].canvasRect) : own;
    }
    for (CanvasPassData::MaskRef& m : d.masks) {
        const Mask* mask = m.mask.Get();
        const CanvasPassData::MaskRef* above =
            m.parent >= 0 ? &d.masks[static_cast<size_t>(m.parent)] : nullptr;
        const bool aboveShaped = above && above->shaped;
        // A mask without a graphic passes on the shape from above. If there is none either, it
        // stays unshaped and no maskRect is used for its items.
        m.shaped = aboveShaped || (mask && mask->graphic());
        m.canvasRect = aboveShaped ? above->canvasRect : Rect{};
        if (mask && mask->graphic()) {
            Rect own = d.poses[static_cast<size_t>(m.node)].Bounds();
            m.canvasRect = aboveShaped ? Intersect(own, above->canvasRect) : own;
        }
    }
    const engine::RectTransform* rootRt = canvas.rectTransform();
    const RectPose root = rootRt ? WorldPose(*rootRt) : RectPose{};
    const Camera* cam = canvas.eventCamera();
    // The draw list runs parallel to items: index i is the same graphic in both, which
    // RefreshValues, RebuildMeshes and Raycast depend on.
    canvas.m_drawList.resize(d.items.size());
    for (size_t i = 0; i < d.items.size(); ++i) {
        CanvasPassData::Item& item = d.items[i];
        DrawItem& out = canvas.m_drawList[i];
        out.graphic = item.graphic;
        out.depth = static_cast<int>(i);
        out.pose = d.poses[static_cast<size_t>(item.node)];
        item.canvasBounds = out.pose.Bounds();
        out.screenRect = ToScreen(item.canvasBounds, root, cam);
        out.clipRect = item.clip >= 0
                           ? ToScreen(d.clips[static_cast<size_t>(item.clip)].canvasRect, root, cam)
                           : Rect{};
        out.maskRect = item.mask >= 0 && d.masks[static_cast<size_t>(item.mask)].shaped
                           ? ToScreen(d.masks[static_cast<size_t>(item.mask)].canvasRect, root, cam)
                           : Rect{};
    }
}

void CanvasPass::RefreshValues(Canvas& canvas) {
    CanvasPassData& d = *canvas.m_pass;
    for (CanvasPassData::Group& g : d.groups) {
        const CanvasGroup* cg = g.group.Get();
        const CanvasPassData::Group* up = g.parent >= 0 ? &d.groups[static_cast<size_t>(g.parent)] : nullptr;
        // Dropping the parent restarts the product: a group of 0.8 below one of 0.5 gives 0.4, or
        // 0.8 when it ignores its parents. A destroyed group counts as 1 and hands on its parent's
        // values.
        if (cg && cg->ignoreParentGroups) up = nullptr;
        g.alpha = (cg ? cg->alpha : 1) * (up ? up->alpha : 1);
        g.blocks = (!cg || cg->blocksRaycasts) && (!up || up->blocks);
    }
    for (size_t i = 0; i < d.items.size(); ++i) {
        const CanvasPassData::Item& item = d.items[i];
        DrawItem& out = canvas.m_drawList[i];
        const Graphic* g = item.graphic.Get();
        out.alpha = item.group >= 0 ? d.groups[static_cast<size_t>(item.group)].alpha : 1;
        out.blocksRaycasts = item.group < 0 || d.groups[static_cast<size_t>(item.group)].blocks;
        bool maskable = !g || IsMaskable(item, *g);
        out.clipped = maskable && item.clip >= 0;
        out.stencilDepth =
            maskable && item.mask >= 0 ? d.masks[static_cast<size_t>(item.mask)].depth : 0;
        // A stencil depth above 0 implies item.mask is a valid index, so the first test guards the
        // lookup against -1.
        out.masked = out.stencilDepth > 0 && d.masks[static_cast<size_t>(item.mask)].shaped;
        const Mask* own = item.ownMask.Get();
        out.visible = !own || own->showMaskGraphic;
        // Compares canvas-space rectangles, so no camera is involved. Only clip areas count; mask
        // shapes leave this flag alone.
        out.insideMasks =
            !out.clipped ||
            Intersect(item.canvasBounds, d.clips[static_cast<size_t>(item.clip)].canvasRect).width > 0;
    }
}

void CanvasPass::RebuildMeshes(Canvas& canvas) {
    CanvasPassData& d = *canvas.m_pass;
    for (size_t i = 0; i < d.items.size(); ++i) {
        Graphic* g = canvas.m_drawList[i].graphic.Get();
        if (!g) continue;
        // A graphic whose mesh fails keeps what it built so far (and is logged once, as it is
        // no longer dirty); the others are still built.
        try {
            // The mesh is built in the node's own rectangle and DrawItem::pose places it on the
            // canvas. The poses come from the last Update, which therefore has to run first.
            g->MeshFor(d.poses[static_cast<size_t>(d.items[i].node)].rect);
        } catch (...) {
            engine::Log::CaughtException("mesh of " + g->name());
        }
    }
}

void CanvasPass::Raycast(const Canvas& canvas, Vec2 screen, std::vector<RaycastHit>& out) {
    Vec2 p;
    // p is in the root's local space, like canvasBounds and the clip areas, so most graphics can
    // be ruled out by rectangle tests before the exact shape test. Nothing is refreshed here: the
    // records are those of the last Update.
    if (!canvas.ScreenToCanvas(screen, &p)) return;
    const CanvasPassData& d = *canvas.m_pass;
    const Camera* cam = canvas.eventCamera();
    // Backwards, so the graphic drawn last is reported first. Testing before decrementing lets the
    // unsigned index reach 0 and stop there.
    for (size_t i = d.items.size(); i-- > 0;) {
        const CanvasPassData::Item& item = d.items[i];
        const DrawItem& drawn = canvas.m_drawList[i];
        Graphic* g = drawn.graphic.Get();
        if (!g || !g->raycastTarget || !drawn.blocksRaycasts) continue;
        if (!RectContains(item.canvasBounds, p)) continue;
        if (IsMaskable(item, *g)) {
            if (item.clip >= 0 && !RectContains(d.clips[static_cast<size_t>(item.clip)].canvasRect, p))
                continue;
            bool masked = false;
            // The point must lie inside every mask up the chain, so each is asked in turn;
            // maskRect holds only overlapping bounds and could accept points outside a shape. A
            // destroyed mask cuts nothing.
            for (int m = item.mask; m >= 0 && !masked; m = d.masks[static_cast<size_t>(m)].parent) {
                const Mask* mask = d.masks[static_cast<size_t>(m)].mask.Get();
                masked = mask && !mask->Contains(screen, cam);
            }
            if (masked) continue;
        }
        if (!g->ContainsScreenPoint(screen, cam)) continue;
        out.push_back({g->gameObject(), g, static_cast<int>(i), canvas.sortingOrder, screen});
    }
}

}  // namespace keel::uikit
