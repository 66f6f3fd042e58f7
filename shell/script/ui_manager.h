#pragma once
// UIManager: the scripts' owner of the UI root "Canvas" of the boot scene. It keeps the root's
// canvas, scaler, rect transform and its four layers "layer1".."layer4", and opens windows:
// templates loaded by name, copied into a layer and given a UILuaBehaviour.
//
//   UIManager::instance()->CreateWindow("Login");   // placed under layer1 on the next frame
//   UIManager::instance()->AddPerfabToLayer(go, 2);  // moved under layer3, nothing else
//
// Created on first use of instance() on the active "Canvas" (throws std::runtime_error, a script
// error, when there is none). Main thread only. The scripts own the windows; the manager keeps
// no list of them.

#include <array>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/rect_transform.h"

namespace keel::uikit {
class Canvas;
class CanvasScaler;
}  // namespace keel::uikit

namespace keel::shell {

class UIManager : public engine::ScriptComponent {
public:
    static constexpr int LAYER_COUNT = 4;
    static constexpr const char* WINDOW_FOLDER = "Assets/Res/prefabs/ui/";

    static UIManager* instance();

    // The root's canvas and canvas scaler.
    uikit::Canvas* Canvas() const;
    uikit::CanvasScaler* CanvasScaler() const;

    // Takes the root's components and its layer children ("layer" + 1..4; an absent one stays
    // empty).
    void Init();
    // Starts LoadWindowAsync on the manager's scene object and returns at once.
    void CreateWindow(const std::string& name, int layer = 0);
    // Logs "LoadWindowAsync name = " + name when the configuration's "outLog" is true, waits one
    // frame, copies the template "Assets/Res/prefabs/ui/" + name + ".prefab" into the layer
    // (named name, local position zero, scale one), activates it and adds a UILuaBehaviour.
    engine::Routine LoadWindowAsync(std::string name, int layer);
    // Moves obj into the layer at local position zero and scale one; its active state stays.
    void AddPerfabToLayer(engine::GameObject* obj, int layer);

    std::array<engine::Handle<engine::Transform>, LAYER_COUNT> layers;
    engine::Handle<uikit::Canvas> canvas;
    engine::Handle<uikit::CanvasScaler> canvasScaler;
    engine::Handle<engine::RectTransform> rectTransform;

private:
    // The layer container; throws std::out_of_range for an index outside 0..3 or an absent one.
    engine::Transform* Layer(int layer) const;

    inline static engine::Handle<UIManager> mInst;
};

}  // namespace keel::shell
