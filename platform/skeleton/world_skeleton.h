#pragma once
// WorldSkeleton: a skeleton posed in the scene: it plays its animation state each frame and
// keeps the posed quads (in the object's local space) for the renderer. Reflected as
// "WorldSkeleton".
//
//   auto* s = go->AddComponent<WorldSkeleton>();
//   s->setSkeletonDataAsset(asset);
//   s->animationName = "idle"; s->loop = true;
//   s->Initialize(true);                              // new skeleton and state, "idle" on track 0
//   s->state()->Listen(NoticeKind::Complete, ...);
//
// Main thread only. The component owns its skeleton and state; the data asset is the resource
// cache's, held by handle.

#include <string>

#include "platform/engine/asset_path.h"
#include "platform/engine/component_registry.h"
#include "platform/skeleton/skeleton_player.h"

namespace keel::skeleton {

class WorldSkeleton : public engine::ScriptComponent {
public:
    static void Reflect(engine::FieldTable<WorldSkeleton>& t);

    std::string animationName;  // played on track 0 by Initialize
    bool loop = false;
    float timeScale = 1;

    engine::SkeletonDataAsset* skeletonDataAsset() const { return m_dataAsset.Get(); }
    // Sets the data asset (nullptr: none); the skeleton built from it, and posed, plays on
    // until Initialize builds the new one.
    void setSkeletonDataAsset(engine::SkeletonDataAsset* asset);

    // Builds the skeleton; overwrite makes a new animation state (dropping its listeners).
    // quiet: no warning for missing data. False without usable data.
    bool Initialize(bool overwrite, bool quiet = false);
    bool valid() const { return m_player.valid(); }
    Skeleton* skeleton() { return m_player.skeleton(); }
    AnimationState* state() { return m_player.state(); }
    const std::vector<SkeletonQuad>& quads() const { return m_player.quads(); }

    void Start() override;
    void Update() override;

private:
    engine::AssetPath<engine::SkeletonDataAsset> m_dataAsset;
    SkeletonPlayer m_player;
};

}  // namespace keel::skeleton
