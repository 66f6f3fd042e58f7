#pragma once
// Internal to the renderer: the passes of one frame. The scene walk sorts what the 2D scene
// draws (world skeletons, particle systems) into the world and, for particles under a canvas,
// that canvas; the canvas pass draws a root canvas's list; the world pass draws through a camera.
//
//   SceneContent content;  CollectSceneContent(&content);
//   for (const WorldDrawable& d : content.world) DrawWorldDrawable(ctx, d, Camera::main());
//   PrepareCanvasMeshes(canvases);  DrawCanvas(ctx, *canvas);  // then its particles
//
// Main thread only; pointers are borrowed for the frame.

#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/effects.h"
#include "platform/render/draw_context.h"
#include "platform/skeleton/world_skeleton.h"
#include "platform/uikit/canvas.h"

namespace keel::render {

// A world skeleton or a particle system (one of the two is set).
struct WorldDrawable {
    skeleton::WorldSkeleton* skeleton = nullptr;
    const engine::ParticleSystem* particles = nullptr;
};

struct SceneContent {
    std::vector<WorldDrawable> world;  // in hierarchy order
    struct CanvasParticles {
        const uikit::Canvas* canvas;   // the root canvas above the system
        const engine::ParticleSystem* particles;
    };
    std::vector<CanvasParticles> canvasParticles;
};

// Walks the active objects of the active and the persistent scene.
void CollectSceneContent(SceneContent* out);

// Draws d; world points reach the screen through cam (nullptr: world units are screen pixels).
void DrawWorldDrawable(DrawContext& ctx, const WorldDrawable& d, const engine::Camera* cam);

// Builds every mesh the canvases draw, twice when the glyph atlas was laid out again meanwhile
// (texts built before that carry stale uvs).
void PrepareCanvasMeshes(const std::vector<uikit::Canvas*>& canvases);
// Draws the canvas's list: meshes with their textures, group alpha, clips and masks.
void DrawCanvas(DrawContext& ctx, const uikit::Canvas& canvas);

}  // namespace keel::render
