// The boot scene's objects.
#include "shell/boot/boot_scene.h"

#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/uikit/canvas.h"
#include "shell/boot/client_proxy.h"
#include "shell/resource/r_framework.h"
#include "shell/update/panel_widgets.h"
#include "shell/update/update_view.h"

namespace keel::shell {
namespace {

using engine::GameObject;

GameObject* Child(GameObject* parent, const char* name) {
    GameObject* go = GameObject::Create(name, GameObject::TransformKind::Rect);
    go->transform()->SetParent(parent->transform(), false);
    return go;
}

template <class Widget>
GameObject* WithWidget(GameObject* parent, const char* name) {
    GameObject* go = Child(parent, name);
    go->AddComponent<Widget>();
    return go;
}

}  // namespace

// The update panel: progress group, version line, and the re-download, agreement, permissions
// and retry prompts. The prompts other than the agreement start hidden; UpdateView shows them.
GameObject* BuildUpdatePanel(GameObject* canvas) {
    GameObject* panel = Child(canvas, "UpdatePanel");
    GameObject* body = Child(panel, "Panel");
    GameObject* update = Child(body, "update");
    WithWidget<PanelImage>(update, "progress");
    WithWidget<PanelText>(update, "desc");
    WithWidget<PanelText>(update, "count");
    WithWidget<PanelText>(body, "version");
    GameObject* download = Child(body, "download");
    WithWidget<PanelButton>(download, "btnOk");
    WithWidget<PanelButton>(download, "btnCancel");
    download->SetActive(false);
    GameObject* xieyi = Child(body, "xieyi");
    WithWidget<PanelButton>(xieyi, "btnOk");
    WithWidget<PanelButton>(xieyi, "btnCancel");
    GameObject* premissions = Child(body, "premissions");
    WithWidget<PanelButton>(premissions, "btnOk");
    premissions->SetActive(false);
    GameObject* retry = Child(body, "retry");
    WithWidget<PanelButton>(retry, "btnRetry");
    retry->SetActive(false);
    panel->AddComponent<UpdateView>();
    return panel;
}

// The UI root: a screen canvas scaled from a 1280x720 design, with the four window layers
// stretched over it, drawn in order.
GameObject* BuildUiRoot() {
    GameObject* canvas = GameObject::Create("Canvas", GameObject::TransformKind::Rect);
    static_cast<engine::RectTransform*>(canvas->transform())->setSizeDelta({1280, 720});
    canvas->AddComponent<uikit::Canvas>();
    auto* scaler = canvas->AddComponent<uikit::CanvasScaler>();
    scaler->uiScaleMode = uikit::CanvasScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1280, 720};
    for (const char* name : {"layer1", "layer2", "layer3", "layer4"}) {
        auto* layer = static_cast<engine::RectTransform*>(Child(canvas, name)->transform());
        layer->setAnchorMin({0, 0});
        layer->setAnchorMax({1, 1});
        layer->setSizeDelta({0, 0});
    }
    return canvas;
}

void BuildBootScene(engine::Scene&) {
    GameObject* canvas = BuildUiRoot();

    GameObject* framework = GameObject::Create("RFramework");
    GameObject::Create("RecyclePoolTrs")->transform()->SetParent(framework->transform(), false);
    GameObject::Create("SceneTrs")->transform()->SetParent(framework->transform(), false);
    framework->AddComponent<RFramework>();

    BuildUpdatePanel(canvas);

    GameObject::Create("ClientProxy")->AddComponent<ClientProxy>();
}

}  // namespace keel::shell
