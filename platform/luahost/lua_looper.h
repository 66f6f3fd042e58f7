#pragma once
// LuaLooper: the per-frame driver that fires the scripts' frame events.
//
// Each frame it fires UpdateBeat with (Time.deltaTime, Time.unscaledDeltaTime) in Update,
// LateUpdateBeat with the same in LateUpdate, and FixedUpdateBeat with (Time.fixedDeltaTime)
// in every fixed step. A handler's error is logged and the other handlers still run.
//
//   go->AddComponent<LuaLooper>(lua);      // on the host's scene object
//
// Holds references to the state's firing functions, never the state: once the state is
// closed the looper does nothing. Main thread only.

#include <memory>

#include "platform/engine/component.h"
#include "platform/luahost/lua_state.h"

namespace keel::luahost {

class LuaLooper final : public engine::ScriptComponent {
public:
    explicit LuaLooper(const LuaState& state) : m_beats(state.beats()) {}

    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;

private:
    LuaState::Beats m_beats;
};

}  // namespace keel::luahost
