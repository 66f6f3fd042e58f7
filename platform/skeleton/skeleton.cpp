// Skeleton: setup pose, world transforms parents first, skins and shown attachments.
#include "platform/skeleton/skeleton.h"

namespace keel::skeleton {

// Holds one instance's pose over shared data. Construction selects the first skin, fills bones and
// slots from the setup pose and computes the world transforms, so a new skeleton is ready to read.
// After that, edits to the local transforms reach the world transforms only when
// UpdateWorldTransform runs. The skin and attachment pointers lead into the shared data, which
// m_data keeps alive.
Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data)
    : m_data(std::move(data)),
      m_local(m_data->bones.size()),
      m_world(m_data->bones.size()),
      m_attachments(m_data->slots.size(), nullptr) {
    m_skin = m_data->skins.empty() ? nullptr : &m_data->skins.front();
    SetToSetupPose();
    UpdateWorldTransform();
}

void Skeleton::SetBonesToSetupPose() {
    for (size_t i = 0; i < m_local.size(); ++i) {
        const BoneData& b = m_data->bones[i];
        m_local[i] = {b.x, b.y, b.rotation, b.scaleX, b.scaleY};
    }
}

void Skeleton::SetToSetupPose() {
    SetBonesToSetupPose();
    for (size_t i = 0; i < m_attachments.size(); ++i)
        m_attachments[i] = m_skin ? m_skin->Find(static_cast<int>(i), m_data->slots[i].attachment)
                                  : nullptr;
}

void Skeleton::UpdateWorldTransform() {
    // Bones are stored parents first, so one forward pass sees every parent done.
    for (size_t i = 0; i < m_local.size(); ++i) {
        const BonePose& p = m_local[i];
        const Affine2 local = Affine2::FromParts(p.x, p.y, p.rotation, p.scaleX, p.scaleY);
        const int parent = m_data->bones[i].parent;
        m_world[i] = parent < 0 ? local : m_world[parent] * local;
    }
}

bool Skeleton::SetSkin(std::string_view name) {
    const SkinData* skin = m_data->FindSkin(name);
    if (!skin) return false;
    m_skin = skin;
    // The shown attachments still point into the previous skin, so every slot is looked up again.
    // This resets the bones as well, and the world transforms stay as they were until the next
    // UpdateWorldTransform.
    SetToSetupPose();
    return true;
}

bool Skeleton::SetAttachment(int slot, std::string_view name) {
    if (slot < 0 || slot >= static_cast<int>(m_attachments.size())) return false;
    if (name.empty()) {
        m_attachments[slot] = nullptr;
        return true;
    }
    const AttachmentData* a = m_skin ? m_skin->Find(slot, name) : nullptr;
    if (!a) return false;
    m_attachments[slot] = a;
    return true;
}

}  // namespace keel::skeleton
