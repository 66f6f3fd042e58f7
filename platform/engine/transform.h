#pragma once
// Transform: position, rotation and scale of a scene object, and its place in the hierarchy.
//
//   t->SetParent(other->transform(), /*worldPositionStays=*/true);
//   Transform* bar = t->Find("Panel/update/progress");   // path of direct-child names
//   t->setLocalEulerAngles({0, 0, 90});
//
// Every scene object has exactly one, created with it and destroyed with it. World values are
// computed from the parent chain. Main thread only.

#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/hierarchy_version.h"
#include "platform/engine/math.h"

namespace keel::engine {

template <class T>
class FieldTable;

class Transform : public Component {
public:
    // Layout fields: "transform": {"position", "rotation" or "euler", "scale"}.
    static void Reflect(FieldTable<Transform>& t);

    Transform* parent() const;
    // worldPositionStays keeps the world position, rotation and (as far as it can) scale.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const;
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    // A descendant by a "/"-separated path of direct-child names; nullptr when absent.
    Transform* Find(std::string_view path) const;
    Transform* root() const;

    virtual Vec3 localPosition() const { return m_localPosition; }
    virtual void setLocalPosition(Vec3 p) {
        m_localPosition = p;
        detail::TransformChanged();
    }
    Quat localRotation() const { return m_localRotation; }
    void setLocalRotation(Quat q) {
        m_localRotation = q.Normalized();
        detail::TransformChanged();
    }
    Vec3 localEulerAngles() const { return m_localRotation.EulerAngles(); }
    void setLocalEulerAngles(Vec3 e) { setLocalRotation(Quat::Euler(e)); }
    Vec3 localScale() const { return m_localScale; }
    void setLocalScale(Vec3 s) {
        m_localScale = s;
        detail::TransformChanged();
    }

    Vec3 position() const;
    void setPosition(Vec3 world);
    Quat rotation() const;
    void setRotation(Quat world);
    Vec3 eulerAngles() const { return rotation().EulerAngles(); }
    void setEulerAngles(Vec3 e) { setRotation(Quat::Euler(e)); }
    Vec3 lossyScale() const;

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    void Translate(Vec3 delta) { setLocalPosition(localPosition() + delta); }
    void Rotate(Vec3 eulerDegrees) { setLocalRotation(m_localRotation * Quat::Euler(eulerDegrees)); }

protected:
    Vec3 m_localPosition;
    Quat m_localRotation;
    Vec3 m_localScale{1, 1, 1};
};

}  // namespace keel::engine
