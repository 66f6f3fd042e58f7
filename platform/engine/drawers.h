#pragma once
// ParticleDrawer and MeshDrawer: with which materials an object's particles or mesh are drawn: a
// common material (an asset shared by all who name it) and an own copy made on first request,
// so per-object changes (a clip rectangle) leave the others alone; particles also a trail one.
//
//   d->setCommonMaterial(glow);  d->OwnMaterial()->SetFloat("_Strength", 2);  // glow unchanged
//
// Main thread only. Common materials are weak references; own copies die with their drawer.
// Layout fields "material" (and "trailMaterial"); "_ClipRect" / "_UseClipRect" clip drawing.

#include <memory>

#include "platform/engine/asset_path.h"
#include "platform/engine/assets.h"
#include "platform/engine/component_registry.h"

namespace keel::engine {

// Whether a world point shows under material m's clip: while "_UseClipRect" is 1, only points
// inside "_ClipRect" (x0, y0, x2, y2: bottom-left and top-right corners) do. No material, or no
// clip in use: every point shows. Renderers honour it for particles and meshes.
bool InsideMaterialClip(const Material* m, Vec3 world);

// A common material and the own copy made from it on demand.
class MaterialSlot {
public:
    Material* common() const { return m_common.Get(); }
    const AssetPath<Material>& commonPath() const { return m_common; }
    void setCommonPath(AssetPath<Material> path) { m_common = std::move(path); }
    void setCommon(Material* m) { m_common = {m ? m->name() : std::string(), m}; }
    // This object's copy of the common material, made on the first call (and again after the
    // common material changed); nullptr while there is no common material. Owned by the slot.
    Material* Own();
    // The own copy if one was made for the current common material, else the common one.
    Material* current() const;

private:
    AssetPath<Material> m_common;
    std::unique_ptr<Material> m_own;
    Handle<Material> m_ownSource;  // the common material m_own was copied from
};

class ParticleDrawer final : public Behaviour {
public:
    static void Reflect(FieldTable<ParticleDrawer>& t);

    Material* commonMaterial() const { return m_material.common(); }
    void setCommonMaterial(Material* m) { m_material.setCommon(m); }
    Material* OwnMaterial() { return m_material.Own(); }
    // The trail's material (nullptr: the particles leave no trail).
    Material* commonTrailMaterial() const { return m_trail.common(); }
    void setCommonTrailMaterial(Material* m) { m_trail.setCommon(m); }
    Material* OwnTrailMaterial() { return m_trail.Own(); }
    // What a renderer draws with: the own copy once made, else the common material.
    Material* currentMaterial() const { return m_material.current(); }

private:
    AssetPath<Material> materialPath() const { return m_material.commonPath(); }
    void setMaterialPath(AssetPath<Material> p) { m_material.setCommonPath(std::move(p)); }
    AssetPath<Material> trailPath() const { return m_trail.commonPath(); }
    void setTrailPath(AssetPath<Material> p) { m_trail.setCommonPath(std::move(p)); }

    MaterialSlot m_material;
    MaterialSlot m_trail;
};

class MeshDrawer final : public Behaviour {
public:
    static void Reflect(FieldTable<MeshDrawer>& t);

    Material* commonMaterial() const { return m_material.common(); }
    void setCommonMaterial(Material* m) { m_material.setCommon(m); }
    Material* OwnMaterial() { return m_material.Own(); }
    Material* currentMaterial() const { return m_material.current(); }

private:
    AssetPath<Material> materialPath() const { return m_material.commonPath(); }
    void setMaterialPath(AssetPath<Material> p) { m_material.setCommonPath(std::move(p)); }

    MaterialSlot m_material;
};

}  // namespace keel::engine
