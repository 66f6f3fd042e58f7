// Application-wide engine services from Lua: Engine.Time, Engine.Application, Engine.Screen,
// Engine.Preferences (the persistent preferences) and Engine.Input.
#include "platform/engine/application.h"
#include "platform/engine/input.h"
#include "platform/engine/preferences.h"
#include "platform/engine/screen.h"
#include "platform/engine/time.h"
#include "platform/luahost/class_binding.h"
#include "platform/luahost/convert.h"
#include "platform/luahost/host_internal.h"
#include "platform/luahost/member_binding.h"

namespace keel::luahost::detail {
namespace {

using engine::Application;
using engine::Input;
using engine::Preferences;
using engine::Screen;
using engine::Time;

// Engine.Time: deltaTime, unscaledDeltaTime, timeScale (read, write), time, unscaledTime,
// realtimeSinceStartup, frameCount, fixedDeltaTime, fixedTime
constexpr Member TIME[] = {
    BoundStaticGet<&Time::deltaTime>("deltaTime"),
    BoundStaticGet<&Time::unscaledDeltaTime>("unscaledDeltaTime"),
    BoundStaticGet<&Time::timeScale>("timeScale"),
    BoundStaticSet<&Time::setTimeScale>("timeScale"),
    BoundStaticGet<&Time::time>("time"),
    BoundStaticGet<&Time::unscaledTime>("unscaledTime"),
    BoundStaticGet<&Time::realtimeSinceStartup>("realtimeSinceStartup"),
    BoundStaticGet<&Time::frameCount>("frameCount"),
    BoundStaticGet<&Time::fixedDeltaTime>("fixedDeltaTime"),
    BoundStaticGet<&Time::fixedTime>("fixedTime"),
};

// Engine.Application: dataPath (the package folder), persistentDataPath (the writable folder),
// streamingAssetsPath, targetFrameRate (read, write), Quit([exitCode])
int Application_Quit(lua_State* L) {
    Application::Quit(Opt<int>(L, 1, 0));
    return 0;
}

constexpr Member APPLICATION[] = {
    BoundStaticGet<&Application::PackageFolder>("dataPath"),
    BoundStaticGet<&Application::WritableFolder>("persistentDataPath"),
    BoundStaticGet<&Application::StreamingAssetsFolder>("streamingAssetsPath"),
    BoundStaticGet<&Application::TargetFrameRate>("targetFrameRate"),
    BoundStaticSet<&Application::SetTargetFrameRate>("targetFrameRate"),
    KEEL_LUA_FUNCTION(Application, Quit),
};

// Engine.Screen: width, height, dpi (read); fullScreen, sleepTimeout (read, write;
// Engine.SleepTimeout values)
constexpr Member SCREEN[] = {
    BoundStaticGet<&Screen::width>("width"),
    BoundStaticGet<&Screen::height>("height"),
    BoundStaticGet<&Screen::dpi>("dpi"),
    BoundStaticGet<&Application::FullScreen>("fullScreen"),
    BoundStaticSet<&Application::SetFullScreen>("fullScreen"),
    BoundStaticGet<&Application::SleepTimeout>("sleepTimeout"),
    BoundStaticSet<&Application::SetSleepTimeout>("sleepTimeout"),
};

// Engine.Preferences: SetInt/SetFloat/SetString(key, v), GetInt/GetFloat/GetString(key [,
// default]), HasKey, DeleteKey, DeleteAll
int Preferences_GetInt(lua_State* L) {
    return Push(L, Preferences::GetInt(Check<std::string_view>(L, 1), Opt<int>(L, 2, 0)));
}
int Preferences_GetFloat(lua_State* L) {
    return Push(L, Preferences::GetFloat(Check<std::string_view>(L, 1), Opt<float>(L, 2, 0)));
}
int Preferences_GetString(lua_State* L) {
    return Push(
        L, Preferences::GetString(Check<std::string_view>(L, 1), Opt<std::string_view>(L, 2, {})));
}

constexpr Member PREFERENCES[] = {
    BoundFunction<&Preferences::SetInt>("SetInt"),
    BoundFunction<&Preferences::SetFloat>("SetFloat"),
    BoundFunction<&Preferences::SetString>("SetString"),
    KEEL_LUA_FUNCTION(Preferences, GetInt),
    KEEL_LUA_FUNCTION(Preferences, GetFloat),
    KEEL_LUA_FUNCTION(Preferences, GetString),
    BoundFunction<&Preferences::HasKey>("HasKey"),
    BoundFunction<&Preferences::DeleteKey>("DeleteKey"),
    BoundFunction<&Preferences::DeleteAll>("DeleteAll"),
};

// Engine.Input: GetMouseButtonDown/Up/GetMouseButton(button), mousePosition, touchCount,
// inputString (this frame's typed text), GetKeyDown(Engine.KeyCode)
constexpr Member INPUT[] = {
    BoundStaticGet<&Input::inputString>("inputString"),
    BoundFunction<&Input::GetKeyDown>("GetKeyDown"),
    BoundFunction<&Input::GetMouseButtonDown>("GetMouseButtonDown"),
    BoundFunction<&Input::GetMouseButtonUp>("GetMouseButtonUp"),
    BoundFunction<&Input::GetMouseButton>("GetMouseButton"),
    BoundStaticGet<&Input::mousePosition>("mousePosition"),
    BoundStaticGet<&Input::touchCount>("touchCount"),
};

}  // namespace

void RegisterApplicationTypes(lua_State* L) {
    RegisterClass<Time>(L, "Engine.Time", TIME);
    RegisterClass<Application>(L, "Engine.Application", APPLICATION);
    RegisterClass<Screen>(L, "Engine.Screen", SCREEN);
    RegisterEnum(
        L, "Engine.SleepTimeout",
        {{"NeverSleep", Application::NEVER_SLEEP}, {"SystemSetting", Application::SYSTEM_SETTING}});
    RegisterClass<Preferences>(L, "Engine.Preferences", PREFERENCES);
    RegisterClass<Input>(L, "Engine.Input", INPUT);
    using engine::KeyCode;
    RegisterEnum(L, "Engine.KeyCode",
                 {{"None", static_cast<int>(KeyCode::None)},
                  {"Backspace", static_cast<int>(KeyCode::Backspace)},
                  {"Delete", static_cast<int>(KeyCode::Delete)},
                  {"Tab", static_cast<int>(KeyCode::Tab)},
                  {"Return", static_cast<int>(KeyCode::Return)},
                  {"Escape", static_cast<int>(KeyCode::Escape)},
                  {"LeftArrow", static_cast<int>(KeyCode::LeftArrow)},
                  {"RightArrow", static_cast<int>(KeyCode::RightArrow)},
                  {"Home", static_cast<int>(KeyCode::Home)},
                  {"End", static_cast<int>(KeyCode::End)}});
}

}  // namespace keel::luahost::detail
