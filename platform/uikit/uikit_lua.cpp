// Script bindings of the UI toolkit's core types (UI.Canvas ... UI.EventSystem) and of the
// engine's Engine.Camera. Reflected fields flagged Script become properties; the rest is here.
#include "platform/uikit/uikit_lua.h"

#include "platform/luahost/class_binding.h"
#include "platform/luahost/convert.h"
#include "platform/luahost/member_binding.h"
#include "platform/luahost/reflected_properties.h"
#include "platform/uikit/canvas.h"
#include "platform/uikit/controls_lua.h"
#include "platform/uikit/event_system.h"
#include "platform/uikit/image.h"
#include "platform/uikit/mask.h"
#include "platform/uikit/mesh_graphic.h"
#include "platform/uikit/outline.h"
#include "platform/uikit/text_layout_lua.h"
#include "platform/uikit/uikit_components.h"

namespace keel::uikit {
namespace {

using engine::GameObject;
using luahost::BoundFunction;
using luahost::BoundGet;
using luahost::BoundMethod;
using luahost::BoundSet;
using luahost::BoundStaticGet;
using luahost::BoundStaticSet;
using luahost::Member;

// Engine.Camera.main (read), cam:WorldToScreenPoint(v3), cam:ScreenToWorldPoint(v3); the
// reflected orthographicSize, depth, backgroundColor
Camera* MainCamera() { return Camera::main(); }
// main belongs to the class and is bound through a free function without a receiver. The two
// conversions are bound as methods, so a script calls them on a camera with a colon.
constexpr Member CAMERA[] = {
    BoundStaticGet<&MainCamera>("main"),
    BoundMethod<&Camera::WorldToScreenPoint>("WorldToScreenPoint"),
    BoundMethod<&Camera::ScreenToWorldPoint>("ScreenToWorldPoint"),
};

// ui.rectTransform (read), ui:IsActive()
constexpr Member BASE_BEHAVIOUR[] = {
    BoundGet<&BaseBehaviour::rectTransform>("rectTransform"),
    BoundMethod<&BaseBehaviour::IsActive>("IsActive"),
};

// canvas.scaleFactor, isRootCanvas, rootCanvas (read), UI.Canvas.ForceUpdateCanvases(); the
// reflected renderMode, worldCamera, sortingOrder, planeDistance
constexpr Member CANVAS[] = {
    BoundGet<&Canvas::scaleFactor>("scaleFactor"),
    BoundGet<&Canvas::isRootCanvas>("isRootCanvas"),
    BoundGet<&Canvas::rootCanvas>("rootCanvas"),
    BoundFunction<&Canvas::ForceUpdateCanvases>("ForceUpdateCanvases"),
};

// graphic.color (read, write), graphic.canvas (read), SetVerticesDirty(), SetLayoutDirty(); the
// reflected raycastTarget (and maskable on a MaskableGraphic)
constexpr Member GRAPHIC[] = {
    BoundGet<&Graphic::color>("color"),
    BoundSet<&Graphic::setColor>("color"),
    BoundGet<&Graphic::canvas>("canvas"),
    BoundMethod<&Graphic::SetVerticesDirty>("SetVerticesDirty"),
    BoundMethod<&Graphic::SetLayoutDirty>("SetLayoutDirty"),
};

// image.sprite = sprite or nil
int Image_set_sprite(lua_State* L) {
    Image* image = luahost::CheckObject<Image>(L, 1);
    // Nil is tested first because CheckObject is meant for a real sprite. An assignment always
    // supplies slot 2, so lua_isnil is enough here, unlike in EventSystem_Select, where the
    // argument may be left out.
    image->setSprite(lua_isnil(L, 2) ? nullptr : luahost::CheckObject<engine::Sprite>(L, 2));
    return 0;
}

// image.sprite, type, fillMethod, fillOrigin, fillAmount, fillClockwise, preserveAspect (read,
// write), image:SetNativeSize()
constexpr Member IMAGE[] = {
    BoundGet<&Image::sprite>("sprite"),
    KEEL_LUA_SET(Image, sprite),
    BoundGet<&Image::type>("type"),
    BoundSet<&Image::setType>("type"),
    BoundGet<&Image::fillMethod>("fillMethod"),
    BoundSet<&Image::setFillMethod>("fillMethod"),
    BoundGet<&Image::fillOrigin>("fillOrigin"),
    BoundSet<&Image::setFillOrigin>("fillOrigin"),
    BoundGet<&Image::fillAmount>("fillAmount"),
    BoundSet<&Image::setFillAmount>("fillAmount"),
    BoundGet<&Image::fillClockwise>("fillClockwise"),
    BoundSet<&Image::setFillClockwise>("fillClockwise"),
    BoundGet<&Image::preserveAspect>("preserveAspect"),
    BoundSet<&Image::setPreserveAspect>("preserveAspect"),
    BoundMethod<&Image::SetNativeSize>("SetNativeSize"),
};

// outline.effectColor, effectDistance, useGraphicAlpha (read, write)
// MeshGraphic: SetMesh(vertices, uv, triangles) with sequences of vectors and indices (0-based).
int MeshGraphic_SetMesh(lua_State* L) {
    auto* g = luahost::CheckObject<MeshGraphic>(L, 1);
    engine::MeshData mesh;
    // All three sequences are converted into a local mesh before SetMesh is called, so an argument
    // that fails its check leaves the graphic's mesh as it was.
    mesh.vertices = luahost::Check<std::vector<Vec3>>(L, 2);
    mesh.uv = luahost::Check<std::vector<Vec2>>(L, 3);
    // The values are passed on unchanged. A single triangle is {0, 1, 2}, although the vertex that
    // index 0 refers to sits at position 1 of the Lua sequence.
    mesh.triangles = luahost::Check<std::vector<int>>(L, 4);
    g->SetMesh(mesh);
    return 0;
}
constexpr Member MESH_GRAPHIC[] = {
    KEEL_LUA_METHOD(MeshGraphic, SetMesh),
};

// Outline is registered with the plain RegisterClass below, not from a reflection table, so each
// of its properties needs its entries here. A getter and a setter under the same name make the
// property readable and writable.
constexpr Member OUTLINE[] = {
    BoundGet<&Outline::effectColor>("effectColor"),
    BoundSet<&Outline::setEffectColor>("effectColor"),
    BoundGet<&Outline::effectDistance>("effectDistance"),
    BoundSet<&Outline::setEffectDistance>("effectDistance"),
    BoundGet<&Outline::useGraphicAlpha>("useGraphicAlpha"),
    BoundSet<&Outline::setUseGraphicAlpha>("useGraphicAlpha"),
};

// e.position, delta, pressPosition, scrollDelta, button, clickCount, clickTime, dragging,
// eligibleForClick, used (read, write); pressEventCamera, enterEventCamera, pointerEnter,
// pointerPress, rawPointerPress, pointerDrag (read)
constexpr Member POINTER_EVENT[] = {
    BoundGet<&PointerEvent::position>("position"),
    BoundSet<&PointerEvent::position>("position"),
    BoundGet<&PointerEvent::delta>("delta"),
    BoundSet<&PointerEvent::delta>("delta"),
    BoundGet<&PointerEvent::pressPosition>("pressPosition"),
    BoundSet<&PointerEvent::pressPosition>("pressPosition"),
    BoundGet<&PointerEvent::scrollDelta>("scrollDelta"),
    BoundSet<&PointerEvent::scrollDelta>("scrollDelta"),
    BoundGet<&PointerEvent::button>("button"),
    BoundGet<&PointerEvent::clickCount>("clickCount"),
    BoundGet<&PointerEvent::clickTime>("clickTime"),
    BoundGet<&PointerEvent::dragging>("dragging"),
    BoundGet<&PointerEvent::eligibleForClick>("eligibleForClick"),
    BoundGet<&PointerEvent::used>("used"),
    BoundSet<&PointerEvent::used>("used"),
    BoundGet<&PointerEvent::pressEventCamera>("pressEventCamera"),
    BoundGet<&PointerEvent::enterEventCamera>("enterEventCamera"),
    BoundGet<&PointerEvent::pointerEnter>("pointerEnter"),
    BoundGet<&PointerEvent::pointerPress>("pointerPress"),
    BoundGet<&PointerEvent::rawPointerPress>("rawPointerPress"),
    BoundGet<&PointerEvent::pointerDrag>("pointerDrag"),
};

// UI.EventSystem: the running engine's event system through statics. selectedObject (read),
// pixelDragThreshold (read, write), Select(go or nil), RaycastAll(screen) -> a list of the
// objects hit, topmost first.
struct EventSystemStatics {
    // The current system is looked up on every call and not kept, so scripts follow whichever
    // engine is running now. The members below all go through here, which turns a missing system
    // into an error with a clear message instead of a null dereference.
    static EventSystem& Current() {
        EventSystem* es = EventSystem::current();
        if (!es) throw std::runtime_error("UI.EventSystem: no engine is running");
        return *es;
    }
    // These functions turn members of the current instance into statics, the form that
    // BoundStaticGet and BoundStaticSet take in the table below.
    static GameObject* selectedObject() { return Current().selectedObject(); }
    static int pixelDragThreshold() { return Current().pixelDragThreshold; }
    static void setPixelDragThreshold(int v) { Current().pixelDragThreshold = v; }
};

int EventSystem_Select(lua_State* L) {
    // Current() is evaluated before the argument, so without a running engine that error comes
    // first, whatever was passed. Select() and Select(nil) both pass nullptr; any other value has
    // to be a GameObject.
    EventSystemStatics::Current().Select(
        lua_isnoneornil(L, 1) ? nullptr : luahost::CheckObject<GameObject>(L, 1));
    return 0;
}

int EventSystem_RaycastAll(lua_State* L) {
    // The screen point is in slot 1 because this is a plain function called with a dot, with no
    // receiver before it.
    std::vector<RaycastHit> hits = EventSystemStatics::Current().RaycastAll(
        luahost::Check<Vec2>(L, 1));
    // The array part is sized for all hits up front, so filling it doesn't make the table grow.
    // With no hits the script gets an empty table, not nil.
    lua_createtable(L, static_cast<int>(hits.size()), 0);
    for (size_t i = 0; i < hits.size(); ++i) {
        luahost::PushObject(L, hits[i].gameObject.Get());
        // The pushed object is on top, so the table is at -2, and lua_rawseti pops the object
        // again, which leaves the table on top for the next round. Lua sequences start at 1, so
        // hits[0], the topmost object, goes to index 1.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    // The finished table is on top of the stack and is the one result.
    return 1;
}

constexpr Member EVENT_SYSTEM[] = {
    BoundStaticGet<&EventSystemStatics::selectedObject>("selectedObject"),
    BoundStaticGet<&EventSystemStatics::pixelDragThreshold>("pixelDragThreshold"),
    BoundStaticSet<&EventSystemStatics::setPixelDragThreshold>("pixelDragThreshold"),
    KEEL_LUA_FUNCTION(EventSystem, Select),
    KEEL_LUA_FUNCTION(EventSystem, RaycastAll),
};

}  // namespace

// Order matters here: a class is registered after the base named in its template arguments, so
// BaseBehaviour comes before Graphic, Graphic before MaskableGraphic, and that before Image. A new
// class belongs below its base.
void RegisterUikitLua(lua_State* L) {
    using luahost::RegisterEnum;
    using luahost::RegisterReflectedClass;
    RegisterUikitComponents();
    RegisterReflectedClass<Camera, engine::Behaviour>(L, "Engine.Camera", CAMERA);

    luahost::RegisterClass<BaseBehaviour, engine::ScriptComponent>(L, "UI.BaseBehaviour",
                                                                   BASE_BEHAVIOUR);
    RegisterReflectedClass<Canvas, BaseBehaviour>(L, "UI.Canvas", CANVAS);
    // The numbers in these enum tables are written out by hand, so a change to the C++ enumerators
    // has to be repeated here.
    RegisterEnum(L, "UI.CanvasRenderMode", {{"ScreenOverlay", 0}, {"ScreenCamera", 1}, {"World", 2}});
    // No member table is passed: what scripts see of this class itself comes from its reflected
    // fields.
    RegisterReflectedClass<CanvasScaler, BaseBehaviour>(L, "UI.CanvasScaler");
    RegisterEnum(L, "UI.CanvasScaleMode", {{"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1}});
    RegisterReflectedClass<CanvasGroup, BaseBehaviour>(L, "UI.CanvasGroup");
    RegisterReflectedClass<Graphic, BaseBehaviour>(L, "UI.Graphic", GRAPHIC);
    RegisterReflectedClass<MaskableGraphic, Graphic>(L, "UI.MaskableGraphic");
    RegisterReflectedClass<Image, MaskableGraphic>(L, "UI.Image", IMAGE);
    RegisterEnum(L, "UI.ImageType", {{"Simple", 0}, {"Sliced", 1}, {"Tiled", 2}, {"Filled", 3}});
    RegisterEnum(L, "UI.FillMethod",
                 {{"Horizontal", 0}, {"Vertical", 1}, {"Radial90", 2}, {"Radial180", 3},
                  {"Radial360", 4}});
    RegisterReflectedClass<MeshGraphic, MaskableGraphic>(L, "UI.MeshGraphic", MESH_GRAPHIC);
    // MeshEffect adds no members of its own but has to be registered, because Outline on the next
    // line names it as its base.
    luahost::RegisterClass<MeshEffect, BaseBehaviour>(L, "UI.MeshEffect", {});
    luahost::RegisterClass<Outline, MeshEffect>(L, "UI.Outline", OUTLINE);
    luahost::RegisterClass<RectClip, BaseBehaviour>(L, "UI.RectClip", {});
    RegisterReflectedClass<Mask, BaseBehaviour>(L, "UI.Mask");
    luahost::RegisterClass<PointerEvent>(L, "UI.PointerEvent", POINTER_EVENT);
    // EventSystemStatics has only static functions and serves as the type to register under this
    // name. Scripts use the members on UI.EventSystem itself and need no object.
    luahost::RegisterClass<EventSystemStatics>(L, "UI.EventSystem", EVENT_SYSTEM);
    // The controls and the text classes come last, once the shared bases exist: UI.Text, for one,
    // builds on UI.MaskableGraphic.
    RegisterControlsLua(L);
    RegisterTextLayoutLua(L);
}

}  // namespace keel::uikit
