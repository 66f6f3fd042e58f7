// The boot scene's objects.
#include "shell/boot/boot_scene.h"

#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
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

}  // namespace

void BuildBootScene(engine::Scene&) {
    GameObject* canvas = GameObject::Create("Canvas", GameObject::TransformKind::Rect);
    static_cast<engine::RectTransform*>(canvas->transform())->setSizeDelta({1280, 720});

    GameObject* framework = GameObject::Create("RFramework");
    GameObject::Create("RecyclePoolTrs")->transform()->SetParent(framework->transform(), false);
    GameObject::Create("SceneTrs")->transform()->SetParent(framework->transform(), false);
    framework->AddComponent<RFramework>();

    GameObject* panel = Child(canvas, "UpdatePanel");
    GameObject* body = Child(panel, "Panel");
    GameObject* update = Child(body, "update");
    for (const char* name : {"progress", "desc", "count"}) Child(update, name);
    Child(body, "version");
    GameObject* download = Child(body, "download");
    Child(download, "btnOk");
    Child(download, "btnCancel");
    GameObject* xieyi = Child(body, "xieyi");
    Child(xieyi, "btnOk");
    Child(xieyi, "btnCancel");
    Child(Child(body, "premissions"), "btnOk");
    panel->AddComponent<UpdateView>();

    GameObject::Create("ClientProxy")->AddComponent<ClientProxy>();
}

}  // namespace keel::shell
