#pragma once
// Skeleton: one posed instance of a SkeletonData: each bone's local transform (setup pose plus
// what animations applied), the world transforms computed from them, and each slot's shown
// attachment.
//
//   Skeleton s(data);
//   s.bones()[1].rotation += 30;         // or an AnimationState applies its tracks
//   s.UpdateWorldTransform();            // parents first, one pass
//   Vec2 tip = s.world(2).Apply({10, 0});
//
// Main thread (or the thread that owns it). Holds its data by shared pointer.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/skeleton/affine.h"
#include "platform/skeleton/skeleton_data.h"

namespace keel::skeleton {

struct BonePose {
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

class Skeleton {
public:
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);

    const SkeletonData& data() const { return *m_data; }
    const std::shared_ptr<const SkeletonData>& sharedData() const { return m_data; }

    std::vector<BonePose>& bones() { return m_local; }
    const std::vector<BonePose>& bones() const { return m_local; }
    // The bones' local transforms back to the setup pose.
    void SetBonesToSetupPose();
    // Bones to the setup pose and every slot to its setup attachment.
    void SetToSetupPose();
    // The world transforms from the local ones, parents first.
    void UpdateWorldTransform();
    const Affine2& world(int bone) const { return m_world[bone]; }

    // The skin attachments are taken from ("default" when it exists). False for no such skin.
    bool SetSkin(std::string_view name);
    const SkinData* skin() const { return m_skin; }
    // The attachment a slot shows, or nullptr.
    const AttachmentData* attachment(int slot) const { return m_attachments[slot]; }
    // Shows an attachment of the skin in a slot ("" hides it); false when there is none.
    bool SetAttachment(int slot, std::string_view name);

private:
    std::shared_ptr<const SkeletonData> m_data;
    const SkinData* m_skin = nullptr;
    std::vector<BonePose> m_local;
    std::vector<Affine2> m_world;
    std::vector<const AttachmentData*> m_attachments;
};

}  // namespace keel::skeleton
