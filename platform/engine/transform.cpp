// Transform: hierarchy edits and world-pose arithmetic.
#include "platform/engine/transform.h"

#include <algorithm>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace keel::engine {

Transform* Transform::parent() const {
    GameObject* p = gameObject()->parentObject();
    return p ? p->transform() : nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    GameObject* self = gameObject();
    GameObject* target = newParent ? newParent->gameObject() : nullptr;
    if (target == self->parentObject() && target) return;
    for (GameObject* p = target; p; p = p->parentObject()) {
        if (p == self) {
            Log::Error("Can't set a transform's parent to itself or one of its children: " +
                       self->name());
            return;
        }
    }
    Vec3 worldPos = position();
    Quat worldRot = rotation();
    Vec3 worldScale = lossyScale();
    Scene* scene = self->scene();
    std::unique_ptr<GameObject> owned = self->DetachFromParent();
    size_t index = target ? target->children().size() : SIZE_MAX;
    Handle<Transform> alive = this;
    self->AttachTo(target, std::move(owned), index, scene);
    if (!alive) return;  // an activation callback destroyed it
    if (worldPositionStays) {
        setPosition(worldPos);
        setRotation(worldRot);
        Vec3 parentScale = newParent ? newParent->lossyScale() : Vec3{1, 1, 1};
        setLocalScale(Vec3::Divide(worldScale, parentScale));
    }
}

int Transform::childCount() const { return static_cast<int>(gameObject()->children().size()); }

Transform* Transform::GetChild(int index) const {
    const auto& kids = gameObject()->children();
    if (index < 0 || index >= static_cast<int>(kids.size())) return nullptr;
    return kids[index]->transform();
}

int Transform::GetSiblingIndex() const {
    GameObject* p = gameObject()->parentObject();
    if (!p) return 0;
    const auto& kids = p->children();
    for (size_t i = 0; i < kids.size(); ++i)
        if (kids[i].get() == gameObject()) return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    GameObject* self = gameObject();
    GameObject* p = self->parentObject();
    if (!p) return;
    std::unique_ptr<GameObject> owned = self->DetachFromParent();
    size_t count = p->children().size();  // without self
    size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), count);
    self->AttachTo(p, std::move(owned), at);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(childCount() + INT32_MAX / 2); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        Transform* next = nullptr;
        for (const auto& child : at->gameObject()->children()) {
            if (child->name() == part) {
                next = child->transform();
                break;
            }
        }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (Transform* p = t->parent()) t = p;
    return const_cast<Transform*>(t);
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    return position() + rotation() * Vec3::Scale(lossyScale(), local);
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    return Vec3::Divide(rotation().Inverse() * (world - position()), lossyScale());
}

Vec3 Transform::position() const {
    Transform* p = parent();
    return p ? p->TransformPoint(localPosition()) : localPosition();
}

void Transform::setPosition(Vec3 world) {
    Transform* p = parent();
    setLocalPosition(p ? p->InverseTransformPoint(world) : world);
}

Quat Transform::rotation() const {
    Transform* p = parent();
    return p ? (p->rotation() * m_localRotation).Normalized() : m_localRotation;
}

void Transform::setRotation(Quat world) {
    Transform* p = parent();
    setLocalRotation(p ? p->rotation().Inverse() * world : world);
}

Vec3 Transform::lossyScale() const {
    Transform* p = parent();
    return p ? Vec3::Scale(p->lossyScale(), m_localScale) : m_localScale;
}

}  // namespace keel::engine
