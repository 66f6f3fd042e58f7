#pragma once
// SkeletonPlayer: what the world and UI skeleton components share: the data asset, the posed
// skeleton, its animation state, the atlases its attachments come from, and the posed quads.
//
//   SkeletonPlayer p;
//   p.SetDataAsset(asset);             // the skeleton is built on Initialize
//   p.Initialize(true, "idle", true);  // a new skeleton and state, "idle" looping on track 0
//   p.Advance(dt);                     // state update, apply, world transforms, quads
//   for (const SkeletonQuad& q : p.quads()) ...
//
// Main thread. The player owns its skeleton and state; the asset is held by Handle (the
// resource cache owns it) and the parsed data by shared pointer.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/object.h"
#include "platform/skeleton/animation_state.h"
#include "platform/skeleton/skeleton.h"

namespace keel::skeleton {

// One attachment's rectangle after posing: corners bottom left, top left, top right, bottom
// right in the skeleton's space; uv the sprite's rectangle in its image (0..1, origin bottom
// left, as graphics' uvs are).
struct SkeletonQuad {
    std::array<Vec2, 4> corners;
    engine::Rect uv;
    const engine::Sprite* sprite = nullptr;
};

// The posed quads of a skeleton, slots in draw order; attachments whose sprite is in none of
// the atlases are left out.
void PoseQuads(const Skeleton& skeleton, const std::vector<engine::Handle<engine::SpriteAtlas>>& atlases,
               std::vector<SkeletonQuad>& out);

class SkeletonPlayer {
public:
    engine::SkeletonDataAsset* dataAsset() const { return m_asset.Get(); }
    // Sets (or with nullptr clears) the data asset; a different asset drops the skeleton and
    // state until Initialize.
    void SetDataAsset(engine::SkeletonDataAsset* asset);

    // Builds the skeleton and (overwrite, or none yet) a new animation state, dropping its
    // listeners; plays animation on track 0 when it is not "". False without usable data.
    bool Initialize(bool overwrite, const std::string& animation, bool loop);
    // Drops the skeleton, the state and the quads (the asset stays set).
    void Clear();
    bool valid() const { return m_skeleton != nullptr; }

    Skeleton* skeleton() { return m_skeleton.get(); }
    AnimationState* state() { return m_state.get(); }
    const std::shared_ptr<const SkeletonData>& data() const { return m_data; }
    const std::vector<engine::Handle<engine::SpriteAtlas>>& atlases() const { return m_atlases; }

    // Advances the state by delta (seconds, scaled by timeScale), poses and rebuilds quads.
    void Advance(float delta, float timeScale);
    const std::vector<SkeletonQuad>& quads() const { return m_quads; }

private:
    void Pose();

    engine::Handle<engine::SkeletonDataAsset> m_asset;
    std::shared_ptr<const SkeletonData> m_data;
    std::vector<engine::Handle<engine::SpriteAtlas>> m_atlases;
    std::unique_ptr<Skeleton> m_skeleton;
    std::unique_ptr<AnimationState> m_state;
    std::vector<SkeletonQuad> m_quads;
};

}  // namespace keel::skeleton
