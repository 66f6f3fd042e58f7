// UiSkeleton: the UI skeleton graphic's fields, set-up, per-frame advance and mesh.
#include "platform/skeleton/ui_skeleton.h"

#include <set>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"

namespace keel::skeleton {

// Draws a posed skeleton as a UI mesh. The component keeps an asset handle and a player;
// Initialize is the step that passes the asset to the player, so a newly set asset has no effect
// on the pose until then. From there Update moves the player by the scaled frame time and marks
// the vertices dirty, and OnPopulateMesh turns the player's quads into vertices. mainTexture reads
// the same quads, so mesh and texture both follow the current pose.
void UiSkeleton::Reflect(engine::FieldTable<UiSkeleton>& t) {
    using namespace engine;
    t.Base<uikit::MaskableGraphic>();
    t.Field("skeletonDataAsset", &UiSkeleton::m_dataAsset, Save | Clone | Dump);
    t.Field("startingAnimation", &UiSkeleton::startingAnimation, Save | Clone | Dump | Script);
    t.Field("startingLoop", &UiSkeleton::startingLoop, Save | Clone | Dump | Script);
    t.Field("timeScale", &UiSkeleton::timeScale, Save | Clone | Dump | Script);
    t.Field("allowMultipleCanvasRenderers", &UiSkeleton::allowMultipleCanvasRenderers,
            Save | Clone | Dump | Script);
    t.Field("cullTransparentMesh", &UiSkeleton::cullTransparentMesh, Save | Clone | Dump | Script);
}

void UiSkeleton::setSkeletonDataAsset(engine::SkeletonDataAsset* asset) {
    m_dataAsset.asset = asset;
    m_dataAsset.path = asset ? asset->name() : "";
    SetVerticesDirty();
}

bool UiSkeleton::Initialize(bool overwrite) {
    // The player takes the asset even when it is null, and the vertices are marked before the null
    // check, so a failed set-up still causes a mesh rebuild.
    m_player.SetDataAsset(m_dataAsset.Get());
    SetVerticesDirty();
    if (!m_dataAsset.Get()) return false;
    return m_player.Initialize(overwrite, startingAnimation, startingLoop);
}

void UiSkeleton::Clear() {
    m_player.Clear();
    SetVerticesDirty();
}

bool UiSkeleton::FitCanvasRenderers() {
    std::shared_ptr<const SkeletonData> data = SkeletonDataOf(m_dataAsset.Get());
    if (!data || data->atlases.empty()) {
        // On this path allowMultipleCanvasRenderers keeps its earlier value.
        engine::Log::Error("UiSkeleton on " + gameObject()->name() + ": the skeleton data has no atlas");
        return false;
    }
    bool several = data->atlases.size() > 1;
    if (!several) {
        // One atlas: several renderers only when its sprites come from several textures.
        std::set<const engine::Image*> images;
        // Images are told apart by address, so sprites cut from one image count once. The atlases
        // come from the player, not from data: while it holds none, the set stays empty and the
        // answer is false.
        for (const auto& atlas : m_player.atlases())
            if (atlas)
                for (const auto& sprite : atlas->sprites()) images.insert(&sprite->image());
        several = images.size() > 1;
    }
    allowMultipleCanvasRenderers = several;
    return true;
}

void UiSkeleton::Start() {
    // A skeleton that a caller built before Start is kept, with its state and listeners.
    if (!m_player.valid() && m_dataAsset.Get()) Initialize(false);
}

void UiSkeleton::Update() {
    if (!m_player.valid()) return;
    m_player.Advance(engine::Time::deltaTime(), timeScale);
    SetVerticesDirty();
}

void UiSkeleton::OnPopulateMesh(uikit::VertexMesh& mesh) {
    mesh.Clear();
    const engine::Color c = color();
    for (const SkeletonQuad& q : m_player.quads()) {
        auto corner = [&](int i, engine::Vec2 uv) {
            return uikit::UiVertex{{q.corners[i].x, q.corners[i].y, 0}, c, uv};
        };
        const engine::Rect& r = q.uv;
        // Corners go round the uv rectangle in the order of q.corners; a different order would
        // twist the picture. A uv of x 0.25, y 0.5, width and height 0.25 gives (0.25, 0.5),
        // (0.25, 0.75), (0.5, 0.75), (0.5, 0.5).
        mesh.AddQuad(corner(0, {r.x, r.y}), corner(1, {r.x, r.y + r.height}),
                     corner(2, {r.x + r.width, r.y + r.height}), corner(3, {r.x + r.width, r.y}));
    }
}

uikit::TextureRef UiSkeleton::mainTexture() const {
    const std::vector<SkeletonQuad>& quads = m_player.quads();
    if (quads.empty() || !quads.front().sprite) return {};
    return {&quads.front().sprite->image(), 0};
}

}  // namespace keel::skeleton
