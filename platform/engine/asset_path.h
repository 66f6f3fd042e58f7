#pragma once
// AssetPath<T>: a component field that names an asset by its bundle path and holds the asset
// once loaded. A layout stores the path; building the layout loads the asset from the open
// bundles; cloning copies both.
//
//   AssetPath<Material> m_Material;               // "material": "Assets/Res/mat/glow.mat"
//   t.Field("material", &Glow::m_Material, Save | Clone | Dump);
//   if (Material* m = m_Material.Get()) ...      // nullptr when missing or destroyed
//
// The asset stays owned by its bundle; the reference is weak. Main thread only.

#include <string>

#include "platform/engine/asset.h"

namespace keel::engine {

template <class T>
struct AssetPath {
    static_assert(std::is_base_of_v<Asset, T>, "an asset reference names an asset");
    std::string path;  // empty: no asset
    Handle<T> asset;   // empty until loaded, or when the path names no loadable asset

    T* Get() const { return asset.Get(); }
};

}  // namespace keel::engine
