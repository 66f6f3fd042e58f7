#pragma once
// UiSkeleton: a skeleton drawn by a UI canvas: a graphic whose mesh is the posed skeleton's
// attachments (skeleton units are UI pixels around the pivot). It plays its animation state
// each frame. Reflected as "UiSkeleton".
//
//   auto* s = go->AddComponent<UiSkeleton>();
//   s->setSkeletonDataAsset(asset);
//   s->startingAnimation = "idle"; s->startingLoop = true;
//   s->Initialize(true);
//   const uikit::VertexMesh& m = s->mesh();
//
// Main thread only. The component owns its skeleton, state and mesh; the data asset and the
// material are the resource cache's, held by handle.

#include <string>

#include "platform/engine/asset_path.h"
#include "platform/skeleton/skeleton_player.h"
#include "platform/uikit/graphic.h"

namespace keel::skeleton {

class UiSkeleton : public uikit::MaskableGraphic {
public:
    static void Reflect(engine::FieldTable<UiSkeleton>& t);

    std::string startingAnimation;  // played on track 0 by Initialize
    bool startingLoop = false;
    float timeScale = 1;
    engine::Handle<engine::Material> material;
    // Whether the canvas may split this graphic over several renderers (several textures).
    bool allowMultipleCanvasRenderers = false;
    // Whether the canvas may skip the mesh when it is fully transparent.
    bool cullTransparentMesh = true;

    engine::SkeletonDataAsset* skeletonDataAsset() const { return m_dataAsset.Get(); }
    // Sets the data asset (nullptr: none); the skeleton built from it, and posed, plays on
    // until Initialize builds the new one (or Clear drops it).
    void setSkeletonDataAsset(engine::SkeletonDataAsset* asset);

    // Builds the skeleton; overwrite makes a new animation state (dropping its listeners).
    bool Initialize(bool overwrite);
    // Drops the skeleton, its state and the mesh.
    void Clear();
    // Sets allowMultipleCanvasRenderers from the data: several atlases, or one atlas over
    // several textures. False (logged) when the data has no atlas.
    bool FitCanvasRenderers();

    bool valid() const { return m_player.valid(); }
    Skeleton* skeleton() { return m_player.skeleton(); }
    AnimationState* state() { return m_player.state(); }

    void Start() override;
    void Update() override;
    void OnPopulateMesh(uikit::VertexMesh& mesh) override;
    // The atlas image the attachments are cut from (that of the first posed attachment; a
    // skeleton over several images draws them all from this one).
    uikit::TextureRef mainTexture() const override;

private:
    engine::AssetPath<engine::SkeletonDataAsset> m_dataAsset;
    SkeletonPlayer m_player;
};

}  // namespace keel::skeleton
