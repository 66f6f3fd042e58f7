// Drawer components: their material fields, the own copies made from common materials, and the
// material clip test.
#include "platform/engine/drawers.h"

namespace keel::engine {

// Each drawer keeps its materials in slots that pair a shared material with a private copy. Own
// makes that copy on request and notes its source; current prefers the copy only while that source
// is still the common material. Drawing code passes a material to the clip test, which admits
// points on the rectangle's edges.
bool InsideMaterialClip(const Material* m, Vec3 world) {
    if (!m || m->GetFloat("_UseClipRect") != 1) return true;
    const std::array<float, 4> r = m->GetVector("_ClipRect");
    return world.x >= r[0] && world.y >= r[1] && world.x <= r[2] && world.y <= r[3];
}

Material* MaterialSlot::Own() {
    Material* common = m_common.Get();
    if (!common) return nullptr;
    // Changing the common material makes the old copy stale. Replacing it here frees it, so
    // pointers from an earlier Own call must not be kept.
    if (!m_own || !(m_ownSource == Handle<Material>(common))) {
        m_own = std::make_unique<Material>(common->name() + " (own)", common->shaderName(),
                                           common->properties());
        m_ownSource = common;
    }
    return m_own.get();
}

Material* MaterialSlot::current() const {
    Material* common = m_common.Get();
    if (m_own && common && m_ownSource == Handle<Material>(common)) return m_own.get();
    return common;
}

void ParticleDrawer::Reflect(FieldTable<ParticleDrawer>& t) {
    t.Property("material", &ParticleDrawer::materialPath, &ParticleDrawer::setMaterialPath,
               Save | Clone | Dump | Script);
    t.Property("trailMaterial", &ParticleDrawer::trailPath, &ParticleDrawer::setTrailPath,
               Save | Clone | Dump | Script);
}

void MeshDrawer::Reflect(FieldTable<MeshDrawer>& t) {
    t.Property("material", &MeshDrawer::materialPath, &MeshDrawer::setMaterialPath,
               Save | Clone | Dump | Script);
}

}  // namespace keel::engine
