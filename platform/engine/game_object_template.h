#pragma once
// GameObjectTemplate: a scene-object template loaded from a bundle, the checked layout of a
// hierarchy that Instantiate turns into live objects.
//
//   auto* tpl = bundle->LoadAsset<GameObjectTemplate>("Assets/Res/prefabs/ui/Login.prefab");
//   GameObject* window = Instantiate(*tpl, canvas->transform(), false);
//
// The template itself makes no scene objects and runs nothing. Its name is the asset name.
// Main thread only.

#include <memory>

#include "platform/engine/asset.h"
#include "platform/engine/scene_layout.h"

namespace keel::engine {

class GameObjectTemplate final : public Asset {
public:
    static constexpr AssetKind KIND = AssetKind::Template;
    GameObjectTemplate(std::string name, std::shared_ptr<const SceneLayout> layout)
        : Asset(std::move(name), KIND), m_layout(std::move(layout)) {}
    const SceneLayout& layout() const { return *m_layout; }

private:
    std::shared_ptr<const SceneLayout> m_layout;
};

}  // namespace keel::engine
