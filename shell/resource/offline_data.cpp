// Offline data: capturing a hierarchy's authored state and restoring a recycled copy from it.
#include "shell/resource/offline_data.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "shell/resource/object_manager.h"

namespace keel::shell {

namespace {

// Every transform of go's hierarchy, go's first, depth first, inactive parts included.
void CollectTransforms(engine::GameObject& go, std::vector<engine::Handle<engine::Transform>>& out) {
    out.emplace_back(go.transform());
    for (const auto& child : go.children()) CollectTransforms(*child, out);
}

// Every T of go's hierarchy in the same order, inactive parts included.
template <class T>
void CollectComponents(engine::GameObject& go, std::vector<engine::Handle<T>>& out) {
    for (T* c : go.GetComponents<T>()) out.emplace_back(c);
    for (const auto& child : go.children()) CollectComponents(*child, out);
}

void ClearAndPlay(const std::vector<engine::Handle<engine::ParticleSystem>>& particles) {
    for (const auto& handle : particles) {
        if (engine::ParticleSystem* ps = handle.Get()) {
            ps->Clear(true);
            ps->Play(true);
        }
    }
}

}  // namespace

bool OfflineData::HasSlot(size_t i) const {
    return i < m_AllPointChildCount.size() && i < m_AllPointActive.size() && i < m_Pos.size() &&
           i < m_Scale.size() && i < m_Rot.size();
}

void OfflineData::ResetActiveAndChildren(size_t i, engine::Transform& t) const {
    engine::GameObject* go = t.gameObject();
    if (go->activeSelf() != m_AllPointActive[i]) go->SetActive(m_AllPointActive[i]);
    const int recorded = m_AllPointChildCount[i];
    if (t.childCount() <= recorded) return;
    ObjectManager& objects = ObjectManager::Instance();
    for (int c = std::max(recorded, 0); c < t.childCount(); ++c) {
        engine::GameObject* child = t.GetChild(c)->gameObject();
        if (!child->destroying() && !objects.IsObjectManagerCreat(child)) engine::Engine::Destroy(child);
    }
}

void OfflineData::ResetProp() {
    for (size_t i = 0; i < m_AllPoint.size(); ++i) {
        engine::Transform* t = m_AllPoint[i].Get();
        if (t == nullptr || !HasSlot(i)) continue;
        t->setLocalPosition(m_Pos[i]);
        t->setLocalRotation(m_Rot[i]);
        t->setLocalScale(m_Scale[i]);
        ResetActiveAndChildren(i, *t);
    }
}

void OfflineData::BindData() {
    engine::GameObject& root = *gameObject();
    m_Collider = root.GetComponentInChildren<engine::Collider>(true);
    m_Rigidbody = root.GetComponentInChildren<engine::Rigidbody>(true);
    m_AllPoint.clear();
    CollectTransforms(root, m_AllPoint);
    const size_t n = m_AllPoint.size();
    m_AllPointChildCount.assign(n, 0);
    m_AllPointActive.assign(n, true);
    m_Pos.assign(n, {});
    m_Scale.assign(n, {});
    m_Rot.assign(n, {});
    for (size_t i = 0; i < n; ++i) {
        engine::Transform* t = m_AllPoint[i].Get();
        m_AllPointChildCount[i] = t->childCount();
        m_AllPointActive[i] = t->gameObject()->activeSelf();
        m_Pos[i] = t->localPosition();
        m_Rot[i] = t->localRotation();
        m_Scale[i] = t->localScale();
    }
}

void OfflineData::Reflect(engine::FieldTable<OfflineData>& t) {
    using engine::Clone;
    using engine::Dump;
    using engine::Save;
    t.Field("m_Rigidbody", &OfflineData::m_Rigidbody, Save | Clone | Dump);
    t.Field("m_Collider", &OfflineData::m_Collider, Save | Clone | Dump);
    t.Field("m_AllPoint", &OfflineData::m_AllPoint, Save | Clone | Dump);
    t.Field("m_AllPointChildCount", &OfflineData::m_AllPointChildCount, Save | Clone | Dump);
    t.Field("m_AllPointActive", &OfflineData::m_AllPointActive, Save | Clone | Dump);
    t.Field("m_Pos", &OfflineData::m_Pos, Save | Clone | Dump);
    t.Field("m_Scale", &OfflineData::m_Scale, Save | Clone | Dump);
    t.Field("m_Rot", &OfflineData::m_Rot, Save | Clone | Dump);
}

void UIOfflineData::ResetProp() {
    for (size_t i = 0; i < m_AllPoint.size(); ++i) {
        auto* rt = dynamic_cast<engine::RectTransform*>(m_AllPoint[i].Get());
        if (rt == nullptr || !HasSlot(i) || i >= m_AnchorMax.size() || i >= m_AnchorMin.size() ||
            i >= m_Pivot.size() || i >= m_SizeDelta.size() || i >= m_AnchoredPos.size())
            continue;
        rt->setLocalPosition(m_Pos[i]);
        rt->setLocalRotation(m_Rot[i]);
        rt->setLocalScale(m_Scale[i]);
        rt->setAnchorMax(m_AnchorMax[i]);
        rt->setAnchorMin(m_AnchorMin[i]);
        rt->setPivot(m_Pivot[i]);
        rt->setSizeDelta(m_SizeDelta[i]);
        rt->setAnchoredPosition3D(m_AnchoredPos[i]);
        ResetActiveAndChildren(i, *rt);
    }
    ClearAndPlay(m_Particle);
}

void UIOfflineData::BindData() {
    engine::GameObject& root = *gameObject();
    std::vector<engine::Handle<engine::Transform>> all;
    CollectTransforms(root, all);
    m_AllPoint.clear();
    for (const auto& t : all)
        if (dynamic_cast<engine::RectTransform*>(t.Get()) != nullptr) m_AllPoint.push_back(t);
    m_Particle.clear();
    CollectComponents(root, m_Particle);
    const size_t n = m_AllPoint.size();
    m_AllPointChildCount.assign(n, 0);
    m_AllPointActive.assign(n, true);
    m_Pos.assign(n, {});
    m_Scale.assign(n, {});
    m_Rot.assign(n, {});
    m_AnchorMax.assign(n, {});
    m_AnchorMin.assign(n, {});
    m_Pivot.assign(n, {});
    m_SizeDelta.assign(n, {});
    m_AnchoredPos.assign(n, {});
    for (size_t i = 0; i < n; ++i) {
        auto* rt = static_cast<engine::RectTransform*>(m_AllPoint[i].Get());
        m_AllPointChildCount[i] = rt->childCount();
        m_AllPointActive[i] = rt->gameObject()->activeSelf();
        m_Pos[i] = rt->localPosition();
        m_Rot[i] = rt->localRotation();
        m_Scale[i] = rt->localScale();
        m_Pivot[i] = rt->pivot();
        m_AnchorMax[i] = rt->anchorMax();
        m_AnchorMin[i] = rt->anchorMin();
        m_SizeDelta[i] = rt->sizeDelta();
        m_AnchoredPos[i] = rt->anchoredPosition3D();
    }
}

void UIOfflineData::Reflect(engine::FieldTable<UIOfflineData>& t) {
    using engine::Clone;
    using engine::Dump;
    using engine::Save;
    t.Base<OfflineData>();
    t.Field("m_AnchorMax", &UIOfflineData::m_AnchorMax, Save | Clone | Dump);
    t.Field("m_AnchorMin", &UIOfflineData::m_AnchorMin, Save | Clone | Dump);
    t.Field("m_Pivot", &UIOfflineData::m_Pivot, Save | Clone | Dump);
    t.Field("m_SizeDelta", &UIOfflineData::m_SizeDelta, Save | Clone | Dump);
    t.Field("m_AnchoredPos", &UIOfflineData::m_AnchoredPos, Save | Clone | Dump);
    t.Field("m_Particle", &UIOfflineData::m_Particle, Save | Clone | Dump);
}

void EffectOfflineData::ResetProp() {
    OfflineData::ResetProp();
    ClearAndPlay(m_Particle);
    for (const auto& handle : m_TrailRe)
        if (engine::TrailRenderer* trail = handle.Get()) trail->Clear();
}

void EffectOfflineData::BindData() {
    OfflineData::BindData();
    m_Particle.clear();
    m_TrailRe.clear();
    CollectComponents(*gameObject(), m_Particle);
    CollectComponents(*gameObject(), m_TrailRe);
}

void EffectOfflineData::Reflect(engine::FieldTable<EffectOfflineData>& t) {
    using engine::Clone;
    using engine::Dump;
    using engine::Save;
    t.Base<OfflineData>();
    t.Field("m_Particle", &EffectOfflineData::m_Particle, Save | Clone | Dump);
    t.Field("m_TrailRe", &EffectOfflineData::m_TrailRe, Save | Clone | Dump);
}

void RegisterOfflineData() {
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Instance();
    registry.Register<OfflineData>("OfflineData");
    registry.Register<UIOfflineData>("UIOfflineData");
    registry.Register<EffectOfflineData>("EffectOfflineData");
}

}  // namespace keel::shell
