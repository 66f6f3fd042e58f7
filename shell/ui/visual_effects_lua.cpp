// The visual effect components from Lua: their operations, and their fields through the
// reflection tables.
#include "shell/ui/visual_effects_lua.h"

#include "platform/luahost/luahost.h"
#include "platform/luahost/member_binding.h"
#include "platform/luahost/reflected_properties.h"
#include "shell/ui/canvas_adapter.h"
#include "shell/ui/click_effect.h"
#include "shell/ui/gradient_text.h"
#include "shell/ui/mesh_test.h"
#include "shell/ui/ugui_particle_mask.h"
#include "shell/ui/under_line.h"
#include "shell/ui/visual_effect_components.h"

namespace keel::shell {
namespace {

using luahost::BoundMethod;
using luahost::Member;

// underline:SetURLUnderLine(type)
constexpr Member UNDER_LINE[] = {
    BoundMethod<&UnderLine::SetURLUnderLine>("SetURLUnderLine"),
};
// effect:ScreenToUICoordinate(v2) -> v2
constexpr Member CLICK_EFFECT[] = {
    BoundMethod<&ClickEffect::ScreenToUICoordinate>("ScreenToUICoordinate"),
};
// mask:Init(isInstance), mask:SetClip()
constexpr Member PARTICLE_MASK[] = {
    BoundMethod<&UGUIParticleMask::Init>("Init"),
    BoundMethod<&UGUIParticleMask::SetClip>("SetClip"),
};

}  // namespace

void RegisterVisualEffectsLua(lua_State* L) {
    using luahost::RegisterReflectedClass;
    RegisterVisualEffectComponents();
    RegisterReflectedClass<GradientText, uikit::MeshEffect>(L, "GradientText");
    RegisterReflectedClass<UnderLine, uikit::BaseBehaviour>(L, "UnderLine", UNDER_LINE);
    RegisterReflectedClass<ClickEffect, uikit::BaseBehaviour>(L, "ClickEffect", CLICK_EFFECT);
    RegisterReflectedClass<UGUIParticleMask, uikit::BaseBehaviour>(L, "UGUIParticleMask",
                                                                   PARTICLE_MASK);
    RegisterReflectedClass<MeshTest, uikit::BaseBehaviour>(L, "MeshTest");
    RegisterReflectedClass<util::CanvasAdapter, uikit::BaseBehaviour>(L, "util.CanvasAdapter");
}

}  // namespace keel::shell
