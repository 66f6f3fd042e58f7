// The UI tree dump: one flat JSON record per object, with what a UI test wants to check.
#include "app/autopilot/ui_dump.h"

#include <cmath>

#include "app/autopilot/object_paths.h"
#include "platform/engine/engine.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/scene.h"
#include "platform/uikit/image.h"
#include "platform/uikit/rect_layout.h"
#include "platform/uikit/scroll_view.h"
#include "platform/uikit/selectable.h"
#include "platform/uikit/text.h"
#include "platform/uikit/toggle.h"

namespace keel::app {
namespace {

using nlohmann::json;

// Hundredths are enough to compare and keep float noise out of the text.
double Round(float v) { return std::round(static_cast<double>(v) * 100) / 100; }

// Spelled out by hand, as C++ gives no names for enum values. A new image type needs a case here,
// or it shows as "?".
const char* ImageTypeName(uikit::ImageType type) {
    switch (type) {
        case uikit::ImageType::Simple: return "Simple";
        case uikit::ImageType::Sliced: return "Sliced";
        case uikit::ImageType::Tiled: return "Tiled";
        case uikit::ImageType::Filled: return "Filled";
    }
    return "?";
}

// Keys beyond the path and the two active flags appear only when the object has the matching
// component, so a missing "text" key means no text component, while an empty text gives "".
json Record(const engine::GameObject& go) {
    json j = {{"path", ObjectPath(go)},
              {"active", go.activeSelf()},
              {"activeInHierarchy", go.activeInHierarchy()}};
    if (const auto* rt = dynamic_cast<const engine::RectTransform*>(go.transform())) {
        const engine::Rect r = uikit::ScreenRect(*rt);
        // A braced list of plain numbers becomes a JSON array. Each value is rounded, so a width
        // of 33.3333 reads 33.33.
        j["rect"] = {Round(r.x), Round(r.y), Round(r.width), Round(r.height)};
    }
    if (const auto* text = go.GetComponent<uikit::Text>()) j["text"] = text->text();
    if (const auto* image = go.GetComponent<uikit::Image>()) {
        const engine::Sprite* sprite = image->sprite();
        // An image without a sprite is written as null, so it can be told from an object without
        // an image. Both branches are wrapped in json to give the conditional one type.
        j["image"] = {{"sprite", sprite ? json(sprite->name()) : json(nullptr)},
                      {"type", ImageTypeName(image->type())},
                      {"fillAmount", Round(image->fillAmount())}};
    }
    if (const auto* control = go.GetComponent<uikit::Selectable>())
        j["interactable"] = control->IsInteractable();
    if (const auto* toggle = go.GetComponent<uikit::Toggle>()) j["isOn"] = toggle->isOn();
    if (const auto* view = go.GetComponent<uikit::ScrollView>()) {
        const engine::Vec2 p = view->normalizedPosition();
        j["normalizedPosition"] = {Round(p.x), Round(p.y)};
    }
    return j;
}

// Parent first, then its children in order. An object being destroyed is left out with all below
// it, but inactive objects are kept.
void Walk(const engine::GameObject& go, json& out) {
    if (go.destroying()) return;
    out.push_back(Record(go));
    for (const auto& child : go.children()) Walk(*child, out);
}

}  // namespace

json DumpUi(int frame) {
    // Made an array explicitly, because a default json value is null and a dump with no engine or
    // no UI roots would then not show an empty list.
    json objects = json::array();
    if (engine::Engine* engine = engine::Engine::Current()) {
        // The same scene order as in FindObjectByPath: the active scene, then the persistent one.
        for (engine::Scene* scene : {&engine->activeScene(), &engine->persistentScene()})
            for (const auto& root : scene->roots())
                if (dynamic_cast<const engine::RectTransform*>(root->transform()))
                    Walk(*root, objects);
    }
    return {{"frame", frame}, {"objects", objects}};
}

}  // namespace keel::app
