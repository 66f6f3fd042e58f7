// Finding scene objects by their path of names, and naming an object's path.
#include "app/autopilot/object_paths.h"

#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/engine/transform.h"

namespace keel::app {

engine::GameObject* FindObjectByPath(std::string_view path) {
    engine::Engine* engine = engine::Engine::Current();
    if (!engine || path.empty()) return nullptr;
    const size_t slash = path.find('/');
    // Without a slash, find gives npos and substr takes the whole path as the root's name.
    const std::string_view rootName = path.substr(0, slash);
    for (engine::Scene* scene : {&engine->activeScene(), &engine->persistentScene()}) {
        for (const auto& root : scene->roots()) {
            if (root->destroying() || root->name() != rootName) continue;
            if (slash == std::string_view::npos) return root.get();
            // When the rest of the path is not under this root, the search goes on to the next
            // root of the same name, so two roots called "Canvas" are both tried.
            engine::Transform* found = root->transform()->Find(path.substr(slash + 1));
            if (found) return found->gameObject();
        }
    }
    return nullptr;
}

// Climbs from the object to its root, putting each parent's name in front: "Ok", "Login/Ok",
// "layer1/Login/Ok".
std::string ObjectPath(const engine::GameObject& go) {
    std::string path = go.name();
    for (const engine::GameObject* p = go.parentObject(); p; p = p->parentObject())
        path = p->name() + "/" + path;
    return path;
}

}  // namespace keel::app
