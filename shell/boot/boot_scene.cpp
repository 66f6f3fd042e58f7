// The boot scene's objects.
#include "shell/boot/boot_scene.h"

#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/uikit/canvas.h"
#include "platform/uikit/button.h"
#include "platform/uikit/image.h"
#include "platform/uikit/text.h"
#include "shell/boot/client_proxy.h"
#include "shell/resource/r_framework.h"
#include "shell/update/update_view.h"

namespace keel::shell {
namespace {

using engine::GameObject;

GameObject* Child(GameObject* parent, const char* name) {
    GameObject* go = GameObject::Create(name, GameObject::TransformKind::Rect);
    go->transform()->SetParent(parent->transform(), false);
    return go;
}

// A child spanning its parent (inset by margin on every side).
GameObject* Stretched(GameObject* parent, const char* name, float margin = 0) {
    GameObject* go = Child(parent, name);
    auto* rt = static_cast<engine::RectTransform*>(go->transform());
    rt->setAnchorMin({0, 0});
    rt->setAnchorMax({1, 1});
    rt->setSizeDelta({-2 * margin, -2 * margin});
    return go;
}

// A child of size w x h whose centre sits at (x, y) from the parent's centre.
GameObject* Placed(GameObject* parent, const char* name, float x, float y, float w, float h) {
    GameObject* go = Child(parent, name);
    auto* rt = static_cast<engine::RectTransform*>(go->transform());
    rt->setSizeDelta({w, h});
    rt->setAnchoredPosition({x, y});
    return go;
}

uikit::Text* Label(GameObject* parent, const char* name, float x, float y, float w, float h,
                   uikit::TextAnchor alignment) {
    auto* text = Placed(parent, name, x, y, w, h)->AddComponent<uikit::Text>();
    text->setFontSize(24);
    text->setAlignment(alignment);
    return text;
}

// A button: its image takes the pointer and shows the press tint.
void AddButton(GameObject* parent, const char* name, float x, float y) {
    GameObject* go = Placed(parent, name, x, y, 200, 64);
    auto* image = go->AddComponent<uikit::Image>();
    image->setColor({0.2f, 0.45f, 0.8f, 1});
    go->AddComponent<uikit::Button>()->targetGraphic = image;
}

// A prompt: a dialog in the middle of the screen whose backdrop keeps the pointer from what
// lies below.
GameObject* PromptBox(GameObject* parent, const char* name) {
    GameObject* prompt = Placed(parent, name, 0, 0, 640, 320);
    prompt->AddComponent<uikit::Image>()->setColor({0.1f, 0.1f, 0.12f, 0.95f});
    return prompt;
}

}  // namespace

// The update panel: progress group at the bottom, version line in the lower right corner, and
// the re-download, agreement, permissions and retry prompts in the middle. The prompts other
// than the agreement start hidden; UpdateView shows them.
GameObject* BuildUpdatePanel(GameObject* canvas) {
    using uikit::TextAnchor;
    GameObject* panel = Stretched(canvas, "UpdatePanel");
    GameObject* body = Stretched(panel, "Panel");
    GameObject* update = Child(body, "update");
    auto* group = static_cast<engine::RectTransform*>(update->transform());
    group->setAnchorMin({0.5f, 0});
    group->setAnchorMax({0.5f, 0});
    group->setSizeDelta({1000, 120});
    group->setAnchoredPosition({0, 90});
    auto* bar = Placed(update, "progress", 0, -40, 1000, 24)->AddComponent<uikit::Image>();
    bar->setType(uikit::ImageType::Filled);
    bar->setFillMethod(uikit::FillMethod::Horizontal);
    bar->setFillAmount(0);
    Label(update, "desc", -100, 10, 800, 40, TextAnchor::MiddleLeft);
    Label(update, "count", 400, 10, 200, 40, TextAnchor::MiddleRight);
    Label(body, "version", 460, -330, 340, 40, TextAnchor::MiddleRight);
    GameObject* download = PromptBox(body, "download");
    AddButton(download, "btnOk", -150, -100);
    AddButton(download, "btnCancel", 150, -100);
    download->SetActive(false);
    GameObject* xieyi = PromptBox(body, "xieyi");
    AddButton(xieyi, "btnOk", -150, -100);
    AddButton(xieyi, "btnCancel", 150, -100);
    GameObject* premissions = PromptBox(body, "premissions");
    AddButton(premissions, "btnOk", 0, -100);
    premissions->SetActive(false);
    GameObject* retry = PromptBox(body, "retry");
    AddButton(retry, "btnRetry", 0, -100);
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
