// SkeletonPlayer: building the skeleton from its asset, finding its atlases in the loaded
// bundles, advancing and posing, and the posed attachment quads.
#include "platform/skeleton/skeleton_player.h"

#include "platform/engine/asset_bundle.h"
#include "platform/engine/log.h"

namespace keel::skeleton {

namespace {

// Carries a skeleton from its data asset to posed quads. Initialize gets the parsed data, looks up
// its atlases in the loaded bundles and builds the skeleton and animation state; Advance moves the
// state on in time. Both end in Pose, whose steps must keep their order, as each reads what the
// one before wrote. Atlases are looked up only when the data changes, so one loaded later is found
// only by an Initialize that follows Clear or a change of data.
engine::SpriteAtlas* FindAtlas(const std::string& path) {
    for (engine::AssetBundle* bundle : engine::AssetBundle::GetAllLoadedAssetBundles())
        if (auto* atlas = bundle->LoadAsset<engine::SpriteAtlas>(path)) return atlas;
    return nullptr;
}

}  // namespace

void PoseQuads(const Skeleton& skeleton,
               const std::vector<engine::Handle<engine::SpriteAtlas>>& atlases,
               std::vector<SkeletonQuad>& out) {
    out.clear();
    const SkeletonData& data = skeleton.data();
    for (size_t slot = 0; slot < data.slots.size(); ++slot) {
        const AttachmentData* a = skeleton.attachment(static_cast<int>(slot));
        // Parsing checked the index against the data's own atlas list, but this list is passed in
        // separately and may be shorter.
        if (!a || a->atlas >= static_cast<int>(atlases.size())) continue;
        engine::SpriteAtlas* atlas = atlases[a->atlas].Get();
        const engine::Sprite* sprite = atlas ? atlas->GetSprite(a->sprite) : nullptr;
        if (!sprite) continue;
        const float w = a->width > 0 ? a->width : sprite->width();
        const float h = a->height > 0 ? a->height : sprite->height();
        // Read from right to left: the attachment is first placed in its bone's space, then
        // carried along by the bone.
        const Affine2 m = skeleton.world(data.slots[slot].bone) *
                          Affine2::FromParts(a->x, a->y, a->rotation, a->scaleX, a->scaleY);
        const engine::Image& image = sprite->image();
        const engine::Rect r = sprite->rect();
        SkeletonQuad q;
        // The rectangle is centered on the attachment's origin: a 40 by 20 sprite spans -20 to 20
        // and -10 to 10 before the transform.
        q.corners = {m.Apply({-w / 2, -h / 2}), m.Apply({-w / 2, h / 2}), m.Apply({w / 2, h / 2}),
                     m.Apply({w / 2, -h / 2})};
        // Sprite rectangles count from the image's top; uvs from its bottom.
        q.uv = {r.x / image.width, 1 - (r.y + r.height) / image.height, r.width / image.width,
                r.height / image.height};
        q.sprite = sprite;
        out.push_back(q);
    }
}

void SkeletonPlayer::SetDataAsset(engine::SkeletonDataAsset* asset) {
    // Setting the same asset again keeps the running skeleton. Passing null while the handle
    // already reads null still goes on to Clear if a skeleton is standing.
    if (asset == m_asset.Get() && (asset || !m_skeleton)) return;
    m_asset = engine::Handle<engine::SkeletonDataAsset>(asset);
    Clear();
}

void SkeletonPlayer::Clear() {
    m_skeleton.reset();
    m_state.reset();
    m_data.reset();
    m_atlases.clear();
    m_quads.clear();
}

bool SkeletonPlayer::Initialize(bool overwrite, const std::string& animation, bool loop) {
    engine::SkeletonDataAsset* asset = m_asset.Get();
    std::shared_ptr<const SkeletonData> data = SkeletonDataOf(asset);
    if (!data) {
        Clear();
        return false;
    }
    // Comparing pointers is enough, because SkeletonDataOf returns the same object for an asset
    // while m_data holds it. New data also drops the state, which was built on the old data.
    if (data != m_data) {
        m_atlases.clear();
        for (const std::string& path : data->atlases) {
            engine::SpriteAtlas* atlas = FindAtlas(path);
            if (!atlas)
                engine::Log::Warning("Skeleton '" + asset->name() + "': no loaded atlas '" + path +
                                     "'");
            // A missing atlas still takes its place as an empty handle, so positions keep matching
            // the attachments' atlas indices.
            m_atlases.emplace_back(atlas);
        }
        m_state.reset();
    }
    m_data = data;
    m_skeleton = std::make_unique<Skeleton>(data);
    if (overwrite || !m_state) m_state = std::make_unique<AnimationState>(data);
    // An unknown animation only logs a warning; the skeleton is still posed and the call returns
    // true.
    if (!animation.empty() && !m_state->SetAnimation(0, animation, loop))
        engine::Log::Warning("Skeleton '" + asset->name() + "': no animation '" + animation +
                             "'");
    Pose();
    return true;
}

void SkeletonPlayer::Advance(float delta, float timeScale) {
    // Initialize and Clear set and drop the skeleton and the state together, so this one check
    // covers both.
    if (!m_skeleton) return;
    m_state->Update(delta * timeScale);
    Pose();
}

void SkeletonPlayer::Pose() {
    m_state->Apply(*m_skeleton);
    m_skeleton->UpdateWorldTransform();
    PoseQuads(*m_skeleton, m_atlases, m_quads);
}

}  // namespace keel::skeleton
