// The world pass of the renderer: the scene walk, posed world skeletons as textured quads and
// live particles as coloured quads, through a camera.
#include "platform/render/draw_passes.h"

#include "platform/engine/drawers.h"
#include "platform/engine/engine.h"
#include "platform/uikit/rect_layout.h"

namespace keel::render {
namespace {

// Turns the scenes into draw calls in two steps. CollectSceneContent walks the object trees into
// flat lists, and DrawWorldDrawable later draws one world entry, choosing skeleton or particles by
// which pointer is set. The canvas found on the way down decides the list: particles beneath one
// are kept apart with its root canvas, and world skeletons beneath one are left out.
void Walk(engine::GameObject* go, const uikit::Canvas* canvas, SceneContent* out) {
    // Testing the object's own flag is enough, because returning here skips the whole subtree.
    if (!go->activeSelf()) return;
    // The outermost enabled canvas wins, and a nested one does not replace it. This runs before
    // the component loop, so particles on the canvas object itself count as beneath it.
    if (auto* c = go->GetComponent<uikit::Canvas>(); c && c->enabled() && !canvas) canvas = c;
    for (const auto& component : go->components()) {
        if (auto* s = dynamic_cast<skeleton::WorldSkeleton*>(component.get());
            s && s->enabled() && s->valid() && !canvas)
            out->world.push_back({s, nullptr});
        if (auto* p = dynamic_cast<const engine::ParticleSystem*>(component.get());
            p && !p->particles().empty()) {
            if (canvas)
                out->canvasParticles.push_back({canvas->rootCanvas(), p});
            else
                out->world.push_back({nullptr, p});
        }
    }
    for (const auto& child : go->children()) Walk(child.get(), canvas, out);
}

engine::Vec2 ToScreen(engine::Vec3 world, const engine::Camera* cam) {
    if (!cam) return {world.x, world.y};
    const engine::Vec3 s = cam->WorldToScreenPoint(world);
    return {s.x, s.y};
}

void DrawSkeleton(DrawContext& ctx, const skeleton::WorldSkeleton& s, const engine::Camera* cam) {
    const engine::Transform* t = s.transform();
    const engine::Color white;
    for (const skeleton::SkeletonQuad& q : s.quads()) {
        if (!q.sprite) continue;
        const engine::Rect& uv = q.uv;
        // Corner i of the quad takes uvs[i]. A uv rect at (0.25, 0) of size 0.5 by 1 gives (0.25,
        // 0), (0.25, 1), (0.75, 1), (0.75, 0).
        const engine::Vec2 uvs[4] = {{uv.x, uv.y},
                                     {uv.x, uv.y + uv.height},
                                     {uv.x + uv.width, uv.y + uv.height},
                                     {uv.x + uv.width, uv.y}};
        for (int i = 0; i < 4; ++i) {
            const engine::Vec3 world = t->TransformPoint({q.corners[i].x, q.corners[i].y, 0});
            ctx.batch.Add(ctx.ToSdl(ToScreen(world, cam)), white, 1, uvs[i]);
        }
        ctx.batch.AddQuadOfLastFour();
        // Flushed per quad, since neighbouring quads may come from different images.
        ctx.Flush(ctx.textures.Get({&q.sprite->image(), 0}));
    }
}

}  // namespace

void CollectSceneContent(SceneContent* out) {
    // Cleared before the engine check, so without an engine the caller gets empty lists, not the
    // previous ones.
    out->world.clear();
    out->canvasParticles.clear();
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) return;
    for (engine::Scene* scene : {&engine->activeScene(), &engine->persistentScene()})
        for (const auto& root : scene->roots()) Walk(root.get(), nullptr, out);
}

void DrawWorldDrawable(DrawContext& ctx, const WorldDrawable& d, const engine::Camera* cam) {
    if (d.skeleton) {
        DrawSkeleton(ctx, *d.skeleton, cam);
        return;
    }
    if (!d.particles) return;
    // A particle of size s is a square of s world units (scaled as its system) on its position.
    const engine::Transform* t = d.particles->transform();
    // Pixels per unit of particle size. With a scale of 2 and 0.01 world units per pixel this is
    // 200, so a particle of size 0.5 gets a half side h of 50.
    const float scale = t->lossyScale().x * (cam ? 1 / cam->WorldUnitsPerPixel() : 1);
    // Particles outside their drawer's material clip (a masked UI area) are cut.
    const auto* drawer = d.particles->GetComponent<engine::ParticleDrawer>();
    const engine::Material* material =
        drawer && drawer->enabled() ? drawer->currentMaterial() : nullptr;
    for (const engine::Particle& p : d.particles->particles()) {
        const engine::Vec3 world = t->TransformPoint(p.position);
        // Only the centre is tested, so a particle is drawn whole or not at all.
        if (!engine::InsideMaterialClip(material, world)) continue;
        const engine::Vec2 c = ToScreen(world, cam);
        const float h = p.size * scale / 2;
        for (engine::Vec2 corner : {engine::Vec2{c.x - h, c.y - h}, engine::Vec2{c.x - h, c.y + h},
                                    engine::Vec2{c.x + h, c.y + h}, engine::Vec2{c.x + h, c.y - h}})
            ctx.batch.Add(ctx.ToSdl(corner), p.color, 1, {0, 0});
        ctx.batch.AddQuadOfLastFour();
    }
    // One flush serves the whole system, as colour is per vertex and no texture is used.
    ctx.Flush(nullptr);
}

}  // namespace keel::render
