#pragma once
// LuaClient: the component that owns the process's one Lua virtual machine.
//
// Adding it runs the whole start-up at once: the script-file reader, the virtual machine, the
// native modules, the script-visible classes, the script bundles (or loose files), the per-frame
// driver, "main.lua" and the global Main. Afterwards it forwards application pause, focus, quit
// and scene-loaded events into Lua, and every part of the shell calls Lua through CallLuaFunc.
//
//   bootObject->AddComponent<LuaClient>();
//   LuaClient::CallLuaFunc("OnExternalMessage", {LuaValue(envelope)});
//   if (luahost::LuaState* lua = LuaClient::GetMainState()) ...
//
// The virtual operations are the steps of the start-up, in this slot order; a subclass may
// replace one (the `keel lua` runner runs its own file in StartMain). Main thread only. The
// component owns the state; Destroy (or the component's destruction) disposes of it.

#include <memory>
#include <span>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/scene.h"
#include "platform/luahost/luahost.h"

namespace keel::shell {

class LuaClient : public engine::ScriptComponent {
public:
    // The running host; set when the component is created, cleared by Destroy and empty once
    // the component is gone.
    inline static engine::Handle<LuaClient> Instance;

    // Calls the global Lua function name with objs as its arguments, in order (LuaValue() is
    // nil and keeps its place); results are discarded. A missing function is logged ("Lua
    // function {name} not exists") and skipped. Throws LuaError (message and traceback) when
    // the function raises; the host stays usable.
    static void CallLuaFunc(std::string_view name, std::span<const luahost::LuaValue> objs = {});
    // The running host's virtual machine, or nullptr when no host exists.
    static luahost::LuaState* GetMainState();
    // The per-frame driver, or nullptr.
    luahost::LuaLooper* GetLooper() const { return loop.Get(); }

    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;

    // True once the start-up has finished; gates the forwarding of pause and focus.
    bool bInited = false;
    std::unique_ptr<luahost::LuaState> luaState;
    engine::Handle<luahost::LuaLooper> loop;
    // The global OnLevelWasLoaded, fetched after main.lua has run; held until Destroy.
    std::shared_ptr<luahost::LuaFunction> levelLoaded;
    // A script profiler table (with a Stop function) a developer attached; stopped and
    // released by Destroy.
    std::shared_ptr<luahost::LuaTable> profiler;

protected:
    // Selects the script-file opener the virtual machine's script location uses.
    virtual void InitLoader();
    // Hands over to OnLoadFinished once the scripts can be read.
    virtual void LoadLuaFiles();
    // The native Lua modules, in their fixed order.
    virtual void OpenLibs();
    // Logs "startGame " and calls the global Main. Throws LuaError when Main is missing or fails.
    virtual void CallMain();
    // Runs "main.lua", fetches OnLevelWasLoaded, then CallMain. Throws LuaError.
    virtual void StartMain();
    // Registers the script-visible classes and the routine functions.
    virtual void Bind();
    // Starts the per-frame driver, then StartMain.
    virtual void OnLoadFinished();

public:
    // Shuts the host down: OnApplicationQuit in Lua, then the state goes (unloading the script
    // bundles). A second run does nothing.
    virtual void Destroy();

protected:
    // The opener InitLoader selected (the engine's bundles by default).
    std::unique_ptr<luahost::BundleOpener> m_opener;

private:
    void Init();
    // Creates the virtual machine and points its script reader at the scripts.
    void CreateState();
    void StartLooper();
    void OnSceneLoaded(engine::Scene& scene);

    int m_sceneListener = 0;
};

}  // namespace keel::shell
