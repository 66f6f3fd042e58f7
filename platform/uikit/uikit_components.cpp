// The UI toolkit's component registrations, bases before the types built on them.
#include "platform/uikit/uikit_components.h"

#include "platform/uikit/canvas.h"
#include "platform/uikit/controls_components.h"
#include "platform/uikit/image.h"
#include "platform/uikit/layout.h"
#include "platform/uikit/mask.h"
#include "platform/uikit/mesh_graphic.h"
#include "platform/uikit/outline.h"
#include "platform/uikit/text.h"
#include "platform/uikit/texture_image.h"

namespace keel::uikit {

// Enters the toolkit's component types in the shared registry, each under its own string name, and
// leaves the controls to RegisterControlComponents at the end.
void RegisterUikitComponents() {
    engine::ComponentRegistry& r = engine::ComponentRegistry::Instance();
    r.Register<Canvas>("Canvas");
    r.Register<CanvasScaler>("CanvasScaler");
    r.Register<CanvasGroup>("CanvasGroup");
    r.Register<Graphic>("Graphic");
    // Text and TextureImage derive from this type, so its line has to stay above theirs.
    r.Register<MaskableGraphic>("MaskableGraphic");
    r.Register<Image>("Image");
    r.Register<Outline>("Outline");
    r.Register<RectClip>("RectClip");
    r.Register<Mask>("Mask");
    r.Register<Text>("Text");
    r.Register<TextureImage>("TextureImage");
    r.Register<MeshGraphic>("MeshGraphic");
    r.Register<VerticalLayoutGroup>("VerticalLayoutGroup");
    r.Register<ContentSizeFitter>("ContentSizeFitter");
    // RegisterUikitLua also calls this function, so the whole list can run more than once in a
    // process.
    RegisterControlComponents();
}

}  // namespace keel::uikit
