// The per-frame driver: frame events into Lua, errors to the engine log.
#include "platform/luahost/lua_looper.h"

#include "platform/engine/time.h"

namespace keel::luahost {
namespace {

template <class... A>
void Fire(const std::shared_ptr<LuaFunction>& beat, A... args) {
    if (!IsLive(beat)) return;
    try {
        beat->Call(args...);
    } catch (const LuaError& e) {
        ReportLuaError(e);
    }
}

}  // namespace

void LuaLooper::Update() {
    Fire(m_beats.update, engine::Time::deltaTime(), engine::Time::unscaledDeltaTime());
}

void LuaLooper::LateUpdate() {
    Fire(m_beats.lateUpdate, engine::Time::deltaTime(), engine::Time::unscaledDeltaTime());
}

void LuaLooper::FixedUpdate() { Fire(m_beats.fixedUpdate, engine::Time::fixedDeltaTime()); }

}  // namespace keel::luahost
