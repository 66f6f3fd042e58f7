// UIManager: the UI root's components and layers, and the window-loading routine.
#include "shell/script/ui_manager.h"

#include <stdexcept>

#include "platform/engine/engine.h"
#include "platform/engine/game_object_template.h"
#include "platform/engine/instantiate.h"
#include "platform/engine/log.h"
#include "platform/uikit/canvas.h"
#include "shell/assets/asset_manager.h"
#include "shell/boot/game_logger.h"
#include "shell/resource/resource_manager.h"
#include "shell/script/ui_lua_behaviour.h"

namespace keel::shell {

using engine::GameObject;
using engine::Transform;

// Finds the scene's "Canvas" object on first use, attaches the manager to it and stores handles to
// its components and layer containers, so later calls only look these up. Both ways of filling a
// layer, the window coroutine and AddPerfabToLayer, resolve the container through Layer before
// they move an object, then parent, place and scale it alike. instance() has to run first, since
// the Init it calls fills the handles that Layer reads.
UIManager* UIManager::instance() {
    if (!mInst) {
        GameObject* root = GameObject::Find("Canvas");
        // Nothing has been stored yet, so after this throw mInst is still empty and the next call
        // searches the scene again.
        if (!root) throw std::runtime_error("UIManager: the scene has no active object \"Canvas\"");
        engine::Engine::KeepAcrossScenes(root);
        root->transform()->setLocalScale({1, 1, 1});
        UIManager* manager = root->AddComponent<UIManager>();
        mInst = manager;
        manager->Init();
    }
    return mInst.Get();
}

uikit::Canvas* UIManager::Canvas() const { return canvas.Get(); }

uikit::CanvasScaler* UIManager::CanvasScaler() const { return canvasScaler.Get(); }

void UIManager::Init() {
    canvas = GetComponent<uikit::Canvas>();
    canvasScaler = GetComponent<uikit::CanvasScaler>();
    rectTransform = dynamic_cast<engine::RectTransform*>(transform());
    // Index i stands for the child named with i + 1: layers[0] is "layer1" and layers[3] is
    // "layer4". Only direct children are compared, and the first of two equal names wins. The
    // reset matters when Init runs again: a child that has gone leaves an empty slot instead of an
    // old handle.
    for (int i = 0; i < LAYER_COUNT; ++i) {
        layers[i].Reset();
        Transform* root = transform();
        const std::string name = "layer" + std::to_string(i + 1);
        for (int c = 0; c < root->childCount(); ++c)
            if (root->GetChild(c)->gameObject()->name() == name) {
                layers[i] = root->GetChild(c);
                break;
            }
    }
}

void UIManager::CreateWindow(const std::string& name, int layer) {
    StartCoroutine(LoadWindowAsync(name, layer));
}

Transform* UIManager::Layer(int layer) const {
    // Index 3 passes and reads "layer4", while 4 or -1 would read outside the array. A valid index
    // whose child Init did not find gets the second exception instead.
    if (layer < 0 || layer >= LAYER_COUNT)
        throw std::out_of_range("UIManager: layer index " + std::to_string(layer) +
                                " is outside 0..3");
    Transform* container = layers[layer].Get();
    if (!container)
        throw std::out_of_range("UIManager: the UI root has no layer" + std::to_string(layer + 1));
    return container;
}

// name is taken by value because the body resumes a frame later, when the caller's string may be
// gone.
engine::Routine UIManager::LoadWindowAsync(std::string name, int layer) {
    if (AssetManager::instance()->configStr.at("outLog").get<bool>())
        GameLogger::Log("LoadWindowAsync name = " + name);
    co_await engine::NextFrame{};
    const std::string path = WINDOW_FOLDER + name + ".prefab";
    auto* tpl = ResourceManager::Instance().LoadResource<engine::GameObjectTemplate>(path);
    if (!tpl) throw std::runtime_error("LoadWindowAsync: no window template at " + path);
    // The layer is checked before the copy is made, so a bad index leaves no stray window.
    Transform* container = Layer(layer);
    GameObject* window = engine::Instantiate(*tpl);
    window->setName(name);
    window->transform()->SetParent(container, false);
    window->transform()->setLocalPosition({0, 0, 0});
    window->transform()->setLocalScale({1, 1, 1});
    window->SetActive(true);
    // Attached last, when the window already has its name and its place in the layer.
    window->AddComponent<UILuaBehaviour>();
}

void UIManager::AddPerfabToLayer(GameObject* obj, int layer) {
    if (!obj) throw std::invalid_argument("AddPerfabToLayer: no scene object");
    Transform* container = Layer(layer);
    obj->transform()->SetParent(container, false);
    obj->transform()->setLocalPosition({0, 0, 0});
    obj->transform()->setLocalScale({1, 1, 1});
}

}  // namespace keel::shell
