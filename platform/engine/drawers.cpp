// Drawer components: their material fields and the own copies made from common materials.
#include "platform/engine/drawers.h"

namespace keel::engine {

Material* MaterialSlot::Own() {
    Material* common = m_common.Get();
    if (!common) return nullptr;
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
