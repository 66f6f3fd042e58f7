// Application-wide engine services from Lua: Engine.Time, Engine.Application, Engine.Screen,
// Engine.Preferences (the persistent preferences) and Engine.Input.
#include "platform/engine/application.h"
#include "platform/engine/input.h"
#include "platform/engine/preferences.h"
#include "platform/engine/time.h"
#include "platform/luahost/class_binding.h"
#include "platform/luahost/convert.h"
#include "platform/luahost/host_internal.h"

namespace keel::luahost::detail {
namespace {

using engine::Application;
using engine::Input;
using engine::Preferences;
using engine::Time;

// Engine.Time: deltaTime, unscaledDeltaTime, timeScale (read, write), time, unscaledTime,
// realtimeSinceStartup, frameCount, fixedDeltaTime, fixedTime
int Time_get_deltaTime(lua_State* L) {
    return Push(L, Time::deltaTime());
}
int Time_get_unscaledDeltaTime(lua_State* L) {
    return Push(L, Time::unscaledDeltaTime());
}
int Time_get_timeScale(lua_State* L) {
    return Push(L, Time::timeScale());
}
int Time_set_timeScale(lua_State* L) {
    Time::setTimeScale(Check<float>(L, 1));
    return 0;
}
int Time_get_time(lua_State* L) {
    return Push(L, Time::time());
}
int Time_get_unscaledTime(lua_State* L) {
    return Push(L, Time::unscaledTime());
}
int Time_get_realtimeSinceStartup(lua_State* L) {
    return Push(L, Time::realtimeSinceStartup());
}
int Time_get_frameCount(lua_State* L) {
    return Push(L, Time::frameCount());
}
int Time_get_fixedDeltaTime(lua_State* L) {
    return Push(L, Time::fixedDeltaTime());
}
int Time_get_fixedTime(lua_State* L) {
    return Push(L, Time::fixedTime());
}

constexpr Member TIME[] = {
    KEEL_LUA_STATIC_GET(Time, deltaTime),
    KEEL_LUA_STATIC_GET(Time, unscaledDeltaTime),
    KEEL_LUA_STATIC_GET(Time, timeScale),
    KEEL_LUA_STATIC_SET(Time, timeScale),
    KEEL_LUA_STATIC_GET(Time, time),
    KEEL_LUA_STATIC_GET(Time, unscaledTime),
    KEEL_LUA_STATIC_GET(Time, realtimeSinceStartup),
    KEEL_LUA_STATIC_GET(Time, frameCount),
    KEEL_LUA_STATIC_GET(Time, fixedDeltaTime),
    KEEL_LUA_STATIC_GET(Time, fixedTime),
};

// Engine.Application: dataPath (the package folder), persistentDataPath (the writable folder),
// streamingAssetsPath, targetFrameRate (read, write), Quit([exitCode])
int Application_get_dataPath(lua_State* L) {
    return Push(L, Application::PackageFolder());
}
int Application_get_persistentDataPath(lua_State* L) {
    return Push(L, Application::WritableFolder());
}
int Application_get_streamingAssetsPath(lua_State* L) {
    return Push(L, Application::StreamingAssetsFolder());
}
int Application_get_targetFrameRate(lua_State* L) {
    return Push(L, Application::TargetFrameRate());
}
int Application_set_targetFrameRate(lua_State* L) {
    Application::SetTargetFrameRate(Check<int>(L, 1));
    return 0;
}
int Application_Quit(lua_State* L) {
    Application::Quit(Opt<int>(L, 1, 0));
    return 0;
}

constexpr Member APPLICATION[] = {
    KEEL_LUA_STATIC_GET(Application, dataPath),
    KEEL_LUA_STATIC_GET(Application, persistentDataPath),
    KEEL_LUA_STATIC_GET(Application, streamingAssetsPath),
    KEEL_LUA_STATIC_GET(Application, targetFrameRate),
    KEEL_LUA_STATIC_SET(Application, targetFrameRate),
    KEEL_LUA_FUNCTION(Application, Quit),
};

// Engine.Screen: fullScreen, sleepTimeout (read, write; Engine.SleepTimeout values)
struct Screen {};
int Screen_get_fullScreen(lua_State* L) {
    return Push(L, Application::FullScreen());
}
int Screen_set_fullScreen(lua_State* L) {
    Application::SetFullScreen(Check<bool>(L, 1));
    return 0;
}
int Screen_get_sleepTimeout(lua_State* L) {
    return Push(L, Application::SleepTimeout());
}
int Screen_set_sleepTimeout(lua_State* L) {
    Application::SetSleepTimeout(Check<int>(L, 1));
    return 0;
}

constexpr Member SCREEN[] = {
    KEEL_LUA_STATIC_GET(Screen, fullScreen),
    KEEL_LUA_STATIC_SET(Screen, fullScreen),
    KEEL_LUA_STATIC_GET(Screen, sleepTimeout),
    KEEL_LUA_STATIC_SET(Screen, sleepTimeout),
};

// Engine.Preferences: SetInt/SetFloat/SetString(key, v), GetInt/GetFloat/GetString(key [,
// default]), HasKey, DeleteKey, DeleteAll
int Preferences_SetInt(lua_State* L) {
    Preferences::SetInt(Check<std::string_view>(L, 1), Check<int>(L, 2));
    return 0;
}
int Preferences_SetFloat(lua_State* L) {
    Preferences::SetFloat(Check<std::string_view>(L, 1), Check<float>(L, 2));
    return 0;
}
int Preferences_SetString(lua_State* L) {
    Preferences::SetString(Check<std::string_view>(L, 1), Check<std::string_view>(L, 2));
    return 0;
}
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
int Preferences_HasKey(lua_State* L) {
    return Push(L, Preferences::HasKey(Check<std::string_view>(L, 1)));
}
int Preferences_DeleteKey(lua_State* L) {
    Preferences::DeleteKey(Check<std::string_view>(L, 1));
    return 0;
}
int Preferences_DeleteAll(lua_State*) {
    Preferences::DeleteAll();
    return 0;
}

constexpr Member PREFERENCES[] = {
    KEEL_LUA_FUNCTION(Preferences, SetInt),    KEEL_LUA_FUNCTION(Preferences, SetFloat),
    KEEL_LUA_FUNCTION(Preferences, SetString), KEEL_LUA_FUNCTION(Preferences, GetInt),
    KEEL_LUA_FUNCTION(Preferences, GetFloat),  KEEL_LUA_FUNCTION(Preferences, GetString),
    KEEL_LUA_FUNCTION(Preferences, HasKey),    KEEL_LUA_FUNCTION(Preferences, DeleteKey),
    KEEL_LUA_FUNCTION(Preferences, DeleteAll),
};

// Engine.Input: GetMouseButtonDown/Up/GetMouseButton(button), mousePosition, touchCount
int Input_GetMouseButtonDown(lua_State* L) {
    return Push(L, Input::GetMouseButtonDown(Check<int>(L, 1)));
}
int Input_GetMouseButtonUp(lua_State* L) {
    return Push(L, Input::GetMouseButtonUp(Check<int>(L, 1)));
}
int Input_GetMouseButton(lua_State* L) {
    return Push(L, Input::GetMouseButton(Check<int>(L, 1)));
}
int Input_get_mousePosition(lua_State* L) {
    return Push(L, Input::mousePosition());
}
int Input_get_touchCount(lua_State* L) {
    return Push(L, Input::touchCount());
}

constexpr Member INPUT[] = {
    KEEL_LUA_FUNCTION(Input, GetMouseButtonDown), KEEL_LUA_FUNCTION(Input, GetMouseButtonUp),
    KEEL_LUA_FUNCTION(Input, GetMouseButton),     KEEL_LUA_STATIC_GET(Input, mousePosition),
    KEEL_LUA_STATIC_GET(Input, touchCount),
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
}

}  // namespace keel::luahost::detail
