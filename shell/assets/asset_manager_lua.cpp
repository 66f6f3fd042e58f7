// AssetManager from Lua. configStr travels as a Lua table copied both ways (JSON objects and
// arrays as tables, null as nil); write it back whole: am.configStr = cfg. loadAssetBundles hands
// out its routine unstarted, as an Engine.Routine.
#include "shell/assets/asset_manager_lua.h"

#include <cmath>

#include "platform/luahost/luahost.h"
#include "platform/skeleton/ui_skeleton.h"
#include "platform/skeleton/world_skeleton.h"
#include "platform/uikit/image.h"
#include "shell/assets/asset_manager.h"

namespace keel::shell {
namespace {

using namespace keel::luahost;
using nlohmann::json;

// Binds the asset manager to Lua: wrapper functions read the arguments from the Lua stack, call
// the C++ method and push its result, and one member table lists what scripts can reach. PushJson
// and ToJson copy the configuration between JSON and Lua tables by recursion, so neither side sees
// later changes to the other's copy. In the method wrappers the manager sits at index 1 and the
// script's own arguments start at 2. Some of them push a routine for the script to start, while
// the callback-taking loads do their work during the call. Registration hands the table to the Lua
// host under the class name.
void PushJson(lua_State* L, const json& j) {
    // Each nested level leaves its table on the stack while its children are pushed, so room is
    // claimed per level; Lua raises an error with this text when it can't grow.
    luaL_checkstack(L, 3, "JSON too deep");
    switch (j.type()) {
        case json::value_t::boolean:
            lua_pushboolean(L, j.get<bool>());
            break;
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float:
            // Integers go through double as well, so those beyond 2^53 may lose their last digits.
            lua_pushnumber(L, j.get<double>());
            break;
        case json::value_t::string:
            Push(L, j.get_ref<const std::string&>());
            break;
        case json::value_t::array:
            lua_createtable(L, static_cast<int>(j.size()), 0);
            for (size_t i = 0; i < j.size(); ++i) {
                PushJson(L, j[i]);
                // Shifts the index from 0-based to 1-based and pops the value. A null element
                // assigns nil, so [1, null, 3] fills only the indices 1 and 3.
                lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
            break;
        case json::value_t::object:
            lua_createtable(L, 0, static_cast<int>(j.size()));
            for (const auto& [key, value] : j.items()) {
                PushJson(L, value);
                // Setting nil creates no entry, so a member that is null in the JSON is absent
                // from the table, and absent again when the table is written back.
                lua_setfield(L, -2, key.c_str());
            }
            break;
        default:
            lua_pushnil(L);
            break;
    }
}

// A table with keys 1..n only (n > 0) is an array; any other table an object with text keys.
json ToJson(lua_State* L, int index, int depth) {
    // The outermost value has depth 0. The limit also ends the recursion for a table that contains
    // itself, which would otherwise never finish.
    if (depth > 64) throw std::runtime_error("configStr: tables nested too deep");
    switch (lua_type(L, index)) {
        case LUA_TBOOLEAN:
            return lua_toboolean(L, index) != 0;
        case LUA_TNUMBER: {
            double d = lua_tonumber(L, index);
            // Lua numbers here are doubles, so whole ones are turned back into integers: 3 is
            // written as 3, not 3.0. The bound keeps the cast well inside int64_t; 0.5, infinities
            // and NaN stay doubles.
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
                return static_cast<int64_t>(d);
            return d;
        }
        case LUA_TSTRING:
            return std::string(Check<std::string_view>(L, index));
        case LUA_TTABLE:
            break;
        default:
            // Nil becomes null, and so do values without a JSON form, such as functions and
            // userdata.
            return nullptr;
    }
    // The pushes below would shift what a negative index means, so it is made absolute: with 5
    // values on the stack, -1 becomes 5.
    if (index < 0) index = lua_gettop(L) + index + 1;
    size_t n = lua_objlen(L, index);
    size_t keys = 0;
    bool textKeys = true;
    // This first pass only counts the keys and checks their types; the nil asks lua_next for the
    // first entry.
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        ++keys;
        // Looks at the type without converting: lua_tostring would change a number key in place
        // and confuse lua_next.
        if (lua_type(L, -2) != LUA_TSTRING) textKeys = false;
        lua_pop(L, 1);
    }
    // {10, 20} has length 2 and 2 keys, so it is an array. {10, 20, x = 1} has 3 keys and fails
    // below for its number keys. An empty table has length 0 and becomes an object, so an empty
    // JSON array comes back from Lua as {}.
    if (n > 0 && keys == n) {
        json array = json::array();
        for (size_t i = 1; i <= n; ++i) {
            lua_rawgeti(L, index, static_cast<int>(i));
            // The element is at the top of the stack and must be popped after the copy, or the
            // stack would grow with the array's length.
            array.push_back(ToJson(L, -1, depth + 1));
            lua_pop(L, 1);
        }
        return array;
    }
    if (!textKeys)
        throw std::runtime_error("configStr: a table must be a sequence or have text keys");
    json object = json::object();
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        // lua_tostring is fine on the key here because the first pass proved that it is a string.
        // Popping just the value leaves the key for the next lua_next.
        object[lua_tostring(L, -2)] = ToJson(L, -1, depth + 1);
        lua_pop(L, 1);
    }
    return object;
}

// am.configStr (read, write): the channel configuration as a table
int AssetManager_get_configStr(lua_State* L) {
    // Builds a new table on each read, so am.configStr.x = 1 changes only that copy; scripts
    // reading many fields do better to keep the table in a local.
    PushJson(L, CheckObject<AssetManager>(L, 1)->configStr);
    return 1;
}
int AssetManager_set_configStr(lua_State* L) {
    AssetManager* am = CheckObject<AssetManager>(L, 1);
    // ToJson would also take a plain number or string, but the configuration itself must be a
    // table or nil. Nil makes it null, which ReadConfig returns as "".
    if (!lua_isnil(L, 2) && !lua_istable(L, 2)) detail::TypeError(L, 2, "table");
    // The conversion finishes before the assignment, so a table that ToJson rejects leaves the old
    // configuration in place.
    am->configStr = ToJson(L, 2, 0);
    return 0;
}
// The start-up routine of the manager, which it may outlive: it does nothing once the manager
// is gone.
engine::Routine LoadAssetBundlesOf(engine::Handle<AssetManager> am) {
    // The handle is looked up when the routine starts running, which may be long after the script
    // asked for it.
    if (AssetManager* manager = am.Get()) co_await manager->loadAssetBundles();
}
// am:loadAssetBundles() -> the start-up routine, unstarted (mb:StartCoroutine(routine) runs it)
int AssetManager_loadAssetBundles(lua_State* L) {
    // Wraps the handle-based routine rather than the member's own, which would hold a bare pointer
    // to the manager until started.
    return PushNew<engine::Routine>(L, LoadAssetBundlesOf(CheckObject<AssetManager>(L, 1)));
}
// am:LoadGameObjectAsset(path, resType, func(asset))
int AssetManager_LoadGameObjectAsset(lua_State* L) {
    // An omitted callback arrives as an empty function, which the manager tests before calling;
    // the asset is loaded and logged all the same.
    CheckObject<AssetManager>(L, 1)->LoadGameObjectAsset(
        Check<std::string>(L, 2), Check<std::string>(L, 3),
        Opt<std::function<void(engine::Asset*)>>(L, 4, {}));
    return 0;
}
// am:LoadAssetSpriteAsset(path, action(atlas))
int AssetManager_LoadAssetSpriteAsset(lua_State* L) {
    CheckObject<AssetManager>(L, 1)->LoadAssetSpriteAsset(
        Check<std::string>(L, 2), Opt<std::function<void(engine::SpriteAtlas*)>>(L, 3, {}));
    return 0;
}
// am:LoadAssetSpriteChildAsset(path, childImgName, func(sprite))
int AssetManager_LoadAssetSpriteChildAsset(lua_State* L) {
    CheckObject<AssetManager>(L, 1)->LoadAssetSpriteChildAsset(
        Check<std::string>(L, 2), Check<std::string>(L, 3), Opt<std::function<void(engine::Sprite*)>>(L, 4, {}));
    return 0;
}

// am:PlayAnim(_anim, parent, animClip, offset, playFunc(copy), loops?): loops omitted is 1
int AssetManager_PlayAnim(lua_State* L) {
    // All arguments are passed explicitly, so the C++ default for loops doesn't apply and the 1 is
    // repeated here; keep the two in step.
    CheckObject<AssetManager>(L, 1)->PlayAnim(
        ToObject<engine::Object>(L, 2), ToObject<engine::GameObject>(L, 3),
        Check<std::string>(L, 4), Check<engine::Vec3>(L, 5),
        Opt<std::function<void(engine::GameObject*)>>(L, 6, {}), Opt<int>(L, 7, 1));
    return 0;
}

// am:SetNativeSize(obj): a UI image takes its sprite's size; anything else is left alone
int AssetManager_SetNativeSize(lua_State* L) {
    CheckObject<AssetManager>(L, 1)->SetNativeSize(ToObject<engine::Object>(L, 2));
    return 0;
}
// am:LoadSpriteSpriteAsset(img, path, func(array)): array[1] is the sprite (nil when none)
int AssetManager_LoadSpriteSpriteAsset(lua_State* L) {
    CheckObject<AssetManager>(L, 1)->LoadSpriteSpriteAsset(
        ToObject<uikit::Image>(L, 2), Check<std::string>(L, 3),
        Opt<std::function<void(const std::vector<engine::Sprite*>&)>>(L, 4, {}));
    return 0;
}

// ---- skeletal members; omitted trailing arguments take their defaults ----
using ObjectFn = std::function<void(engine::GameObject*)>;

// Reads the scene object argument for the skeletal wrappers below.
engine::GameObject* ObjectAt(lua_State* L, int i) { return ToObject<engine::GameObject>(L, i); }

// am:AddSpineAssetToParent(path, parent, nodeName?, aniName?, isLoop?, func?, playSpeed?) -> the
// add routine, unstarted; am:AsyncAddSpineAssetToParent(...) starts it
int AssetManager_AddSpineAssetToParent(lua_State* L) {
    // The arguments are read and converted now, so a wrong type is reported at the script's call
    // and not when the routine is started later.
    return PushNew<engine::Routine>(
        L, CheckObject<AssetManager>(L, 1)->AddSpineAssetToParent(
               Check<std::string>(L, 2), ObjectAt(L, 3), Opt<std::string>(L, 4, ""),
               Opt<std::string>(L, 5, ""), Opt<bool>(L, 6, false), Opt<ObjectFn>(L, 7, {}),
               Opt<float>(L, 8, 1)));
}
int AssetManager_AsyncAddSpineAssetToParent(lua_State* L) {
    // Takes the same arguments and defaults as the unstarted form above. They repeat those in the
    // class declaration, so a change to one needs the other two changed as well.
    CheckObject<AssetManager>(L, 1)->AsyncAddSpineAssetToParent(
        Check<std::string>(L, 2), ObjectAt(L, 3), Opt<std::string>(L, 4, ""),
        Opt<std::string>(L, 5, ""), Opt<bool>(L, 6, false), Opt<ObjectFn>(L, 7, {}),
        Opt<float>(L, 8, 1));
    return 0;
}
// am:LoasUISpineAsset(path, obj) / am:LoasSpineAsset(path, obj) -> obj
int AssetManager_LoasUISpineAsset(lua_State* L) {
    // Pushes the object the manager returns, letting a script go on with it in the same
    // expression.
    PushObject(L, CheckObject<AssetManager>(L, 1)->LoasUISpineAsset(Check<std::string>(L, 2),
                                                                     ObjectAt(L, 3)));
    return 1;
}
int AssetManager_LoasSpineAsset(lua_State* L) {
    PushObject(L, CheckObject<AssetManager>(L, 1)->LoasSpineAsset(Check<std::string>(L, 2),
                                                                   ObjectAt(L, 3)));
    return 1;
}
// am:DownLoadUISpineAsset(path, obj, func) -> routine, unstarted; AsyncLoasUISpineAsset starts it
int AssetManager_DownLoadUISpineAsset(lua_State* L) {
    // Pushes the routine without running it: dropping the result in the script means that nothing
    // is loaded.
    return PushNew<engine::Routine>(
        L, CheckObject<AssetManager>(L, 1)->DownLoadUISpineAsset(
               Check<std::string>(L, 2), ObjectAt(L, 3), Opt<ObjectFn>(L, 4, {})));
}
int AssetManager_AsyncLoasUISpineAsset(lua_State* L) {
    CheckObject<AssetManager>(L, 1)->AsyncLoasUISpineAsset(Check<std::string>(L, 2),
                                                           ObjectAt(L, 3), Opt<ObjectFn>(L, 4, {}));
    return 0;
}
// am:SetUISpineAssetAnimator(obj, name, isLoop, func1(obj)?, func2(eventName)?)
int AssetManager_SetUISpineAssetAnimator(lua_State* L) {
    // The object comes first here, while the load and change calls take the path first. isLoop may
    // be left out in Lua although the C++ method requires it.
    CheckObject<AssetManager>(L, 1)->SetUISpineAssetAnimator(
        ObjectAt(L, 2), Check<std::string>(L, 3), Opt<bool>(L, 4, false), Opt<ObjectFn>(L, 5, {}),
        Opt<std::function<void(const std::string&)>>(L, 6, {}));
    return 0;
}
// am:SetSpineAssetAnimator(obj, name, isLoop, func()?)
int AssetManager_SetSpineAssetAnimator(lua_State* L) {
    // The callback is optional only on the Lua side; left out, it reaches the manager as an empty
    // function.
    CheckObject<AssetManager>(L, 1)->SetSpineAssetAnimator(
        ObjectAt(L, 2), Check<std::string>(L, 3), Opt<bool>(L, 4, false),
        Opt<std::function<void()>>(L, 5, {}));
    return 0;
}
// am:SetSpinePlaySpeed(obj, speed?)
int AssetManager_SetSpinePlaySpeed(lua_State* L) {
    // Left out, the speed is 1, so am:SetSpinePlaySpeed(obj) sets it back to that value.
    CheckObject<AssetManager>(L, 1)->SetSpinePlaySpeed(ObjectAt(L, 2), Opt<float>(L, 3, 1));
    return 0;
}
// am:ChangUISpineAsset(path, obj) / am:ChangSpineAsset(path, obj)
int AssetManager_ChangUISpineAsset(lua_State* L) {
    CheckObject<AssetManager>(L, 1)->ChangUISpineAsset(Check<std::string>(L, 2), ObjectAt(L, 3));
    return 0;
}
int AssetManager_ChangSpineAsset(lua_State* L) {
    CheckObject<AssetManager>(L, 1)->ChangSpineAsset(Check<std::string>(L, 2), ObjectAt(L, 3));
    return 0;
}
// am:DownChangSpineAsset(path, obj, func) -> routine, unstarted; AsyncChangSpineAsset starts it
int AssetManager_DownChangSpineAsset(lua_State* L) {
    return PushNew<engine::Routine>(
        L, CheckObject<AssetManager>(L, 1)->DownChangSpineAsset(
               Check<std::string>(L, 2), ObjectAt(L, 3), Opt<ObjectFn>(L, 4, {})));
}
int AssetManager_AsyncChangSpineAsset(lua_State* L) {
    // Nothing is returned, so a script that wants to control when the swap runs should use the
    // routine form above.
    CheckObject<AssetManager>(L, 1)->AsyncChangSpineAsset(Check<std::string>(L, 2),
                                                          ObjectAt(L, 3), Opt<ObjectFn>(L, 4, {}));
    return 0;
}
// am:ReleaseSpineRes(component, destroy?): a UI.UiSkeleton or an Engine.WorldSkeleton
int AssetManager_ReleaseSpineRes(lua_State* L) {
    AssetManager* am = CheckObject<AssetManager>(L, 1);
    engine::Object* component = ToObject<engine::Object>(L, 2);
    // Without the third argument the asset is released but not asked to be destroyed.
    const bool destroy = Opt<bool>(L, 3, false);
    // The manager has one overload per skeleton class, so the concrete type must be found first.
    // Casting null gives null, so a null component passes through all the branches and nothing
    // happens, while an object of another type is an argument error.
    if (auto* ui = dynamic_cast<skeleton::UiSkeleton*>(component))
        am->ReleaseSpineRes(ui, destroy);
    else if (auto* world = dynamic_cast<skeleton::WorldSkeleton*>(component))
        am->ReleaseSpineRes(world, destroy);
    else if (component)
        throw ArgError(2, "a UI.UiSkeleton or an Engine.WorldSkeleton");
    return 0;
}

// A wrapper above is reachable from scripts only through its entry here. Bound entries bind a C++
// member directly, which suits plain arguments and results; the KEEL_LUA ones name a wrapper,
// needed for optional arguments, table conversion or choosing an overload. A property takes a get
// and a set entry of the same name. Members left out, such as mainfest or localPath, aren't
// registered by this table.
constexpr Member METHODS[] = {
    BoundStaticGet<&AssetManager::instance>("instance"),  // AssetManager.instance
    KEEL_LUA_GET(AssetManager, configStr),
    KEEL_LUA_SET(AssetManager, configStr),
    BoundGet<&AssetManager::versionInfo>("versionInfo"),  // am.versionInfo (read, write)
    BoundSet<&AssetManager::versionInfo>("versionInfo"),
    BoundMethod<&AssetManager::ReadConfig>("ReadConfig"),  // am:ReadConfig() -> JSON text
    BoundMethod<&AssetManager::Init>("Init"),              // loads the UI skeletal material again
    KEEL_LUA_METHOD(AssetManager, loadAssetBundles),
    // am:GetAllDependencies(name) -> {name, dependency...}
    BoundMethod<&AssetManager::GetAllDependencies>("GetAllDependencies"),
    KEEL_LUA_METHOD(AssetManager, LoadGameObjectAsset),
    KEEL_LUA_METHOD(AssetManager, LoadAssetSpriteAsset),
    KEEL_LUA_METHOD(AssetManager, LoadAssetSpriteChildAsset),
    KEEL_LUA_METHOD(AssetManager, PlayAnim),
    KEEL_LUA_METHOD(AssetManager, SetNativeSize),
    KEEL_LUA_METHOD(AssetManager, LoadSpriteSpriteAsset),
    KEEL_LUA_METHOD(AssetManager, AddSpineAssetToParent),
    KEEL_LUA_METHOD(AssetManager, AsyncAddSpineAssetToParent),
    KEEL_LUA_METHOD(AssetManager, LoasUISpineAsset),
    KEEL_LUA_METHOD(AssetManager, LoasSpineAsset),
    KEEL_LUA_METHOD(AssetManager, DownLoadUISpineAsset),
    KEEL_LUA_METHOD(AssetManager, AsyncLoasUISpineAsset),
    KEEL_LUA_METHOD(AssetManager, SetUISpineAssetAnimator),
    KEEL_LUA_METHOD(AssetManager, SetSpineAssetAnimator),
    KEEL_LUA_METHOD(AssetManager, SetSpinePlaySpeed),
    KEEL_LUA_METHOD(AssetManager, ChangUISpineAsset),
    KEEL_LUA_METHOD(AssetManager, ChangSpineAsset),
    KEEL_LUA_METHOD(AssetManager, DownChangSpineAsset),
    KEEL_LUA_METHOD(AssetManager, AsyncChangSpineAsset),
    KEEL_LUA_METHOD(AssetManager, ReleaseSpineRes),
};

}  // namespace

void RegisterAssetManager(lua_State* L) {
    // ScriptComponent is named as the base class, so the table lists only what the manager adds to
    // it.
    RegisterClass<AssetManager, engine::ScriptComponent>(L, "AssetManager", METHODS);
}

}  // namespace keel::shell
