#pragma once
// Scenes: the root objects of the running game, scene loads by build index, and the scene that
// holds objects marked to survive scene changes.
//
//   SceneManager::RegisterScene(0, "Boot", [](Scene&) { GameObject::Create("ClientProxy"); });
//   SceneManager::LoadScene(0);          // takes effect at the end of the frame
//   SceneManager::AddSceneLoadedListener([](Scene& s) { ... });
//
// Main thread only. The engine owns the scenes; a scene owns its root objects.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/object_fwd.h"

namespace keel::engine {

class Scene {
public:
    int buildIndex() const { return m_buildIndex; }
    const std::string& name() const { return m_name; }
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return m_roots; }

private:
    friend class Engine;
    friend class GameObject;
    friend class SceneManager;
    std::vector<std::unique_ptr<GameObject>> m_roots;
    int m_buildIndex = -1;
    std::string m_name;
};

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;
    using LoadedListener = std::function<void(Scene&)>;

    // The builder makes the scene's objects when it loads.
    static void RegisterScene(int buildIndex, std::string name, Builder builder);
    // Replaces the active scene at the end of the current frame: every root not marked to survive
    // is destroyed, the new scene is built, then the scene-loaded listeners run.
    static void LoadScene(int buildIndex);
    static Scene& GetActiveScene();
    static int AddSceneLoadedListener(LoadedListener listener);
    static void RemoveSceneLoadedListener(int id);
};

}  // namespace keel::engine
