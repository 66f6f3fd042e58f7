// Lua face of the tweens: Tween.Tweens, Tween.Tween, Tween.Tweener, Tween.Sequence and enums.
// Settings return the tween itself, so scripts chain them; Lua functions are taken as
// callbacks, getters and setters (a Lua error inside one is logged and loses that call).
#include "platform/tween/tween_lua.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/luahost/luahost.h"
#include "platform/tween/tweens.h"

namespace keel::tween {
namespace {

using namespace keel::luahost;
using engine::Color;
using engine::Quat;
using engine::Rect;
using engine::Vec2;
using engine::Vec3;

// ---- values shared by the functions below ----

void PushTween(lua_State* L, const TweenRef& tween) {
    // Tries the subclasses before the fallback, so the script gets a value of the class registered
    // for what the tween really is; pushed as a plain Tween, a sequence would come without Append
    // and Join. Tweener and Sequence are siblings, so which of those two is tried first does not
    // matter. The casts share ownership with the tween passed in, and a null ref becomes nil.
    if (!tween) {
        lua_pushnil(L);
    } else if (auto s = std::dynamic_pointer_cast<Sequence>(tween)) {
        luahost::PushShared<Sequence>(L, std::move(s));
    } else if (auto t = std::dynamic_pointer_cast<Tweener>(tween)) {
        luahost::PushShared<Tweener>(L, std::move(t));
    } else {
        luahost::PushShared<Tween>(L, tween);
    }
}

// Copies stack slot 1, the value the method was called on, instead of pushing the tween afresh.
// The script gets its own value back with its class intact, so s:Append(a):SetLoops(2):Join(b) can
// go on with sequence methods after a Tween setting. It relies on slot 1 still holding self.
int ReturnSelf(lua_State* L) {
    lua_pushvalue(L, 1);
    return 1;
}

bool OptBool(lua_State* L, int i, bool fallback) { return Opt<bool>(L, i, fallback); }

// A tween id: nil, a whole number or a text (other numbers become their text).
TweenId IdAt(lua_State* L, int i) {
    // Switches on the actual Lua type, without Lua's number and text conversions, so the number 12
    // and the text "12" stay two different ids.
    switch (lua_type(L, i)) {
        case LUA_TNONE:
        case LUA_TNIL: return {};
        case LUA_TNUMBER: {
            const lua_Number n = lua_tonumber(L, i);
            // Below 9.0e15 a double holds every whole number exactly, so the cast loses nothing:
            // 3.0 becomes the integer 3, while 2.5 goes on to the text branch. NaN fails the first
            // test and infinity the second, so neither reaches the cast.
            if (n == std::floor(n) && std::fabs(n) < 9.0e15) return static_cast<int64_t>(n);
            // lua_tostring turns the stack slot itself into a string, so the slot is no longer a
            // number afterwards. The id 2.5 ends up equal to the text id "2.5".
            return std::string(lua_tostring(L, i));
        }
        case LUA_TSTRING: return Check<std::string>(L, i);
        default: throw ArgError(i, "id must be a number or a string");
    }
}

// A target key: an engine object is itself (as C++ target tweens use it); other values are
// the Lua value's identity.
TweenTarget TargetAt(lua_State* L, int i) {
    // No argument and nil both mean no target.
    if (lua_isnoneornil(L, i)) return nullptr;
    // Comes before the identity fallback so that the key is the object's C++ address.
    // lua_topointer would give the address of the Lua userdata instead, which C++ code could not
    // match.
    if (engine::Object* object = ToObject<engine::Object>(L, i)) return object;
    // Without this check a destroyed object would fall through and be keyed by its Lua value; it
    // counts as no target instead.
    if (IsNullObject(L, i)) return nullptr;  // a destroyed engine object
    // Tables and functions have an identity here, so two tables with equal contents are different
    // targets. Numbers and booleans have none and give a null key, as nil does. The key is a bare
    // address and holds no reference to the Lua value.
    return lua_topointer(L, i);
}

// Nil or a missing argument gives an empty callback, and since a new callback replaces the old
// one, t:OnUpdate(nil) takes the current one off.
TweenCallback CallbackAt(lua_State* L, int i) {
    return lua_isnoneornil(L, i) ? TweenCallback{} : Check<std::function<void()>>(L, i);
}

// Shared body of the typed To functions: getter, setter, end value and a number, in slots 1 to 4.
// T decides how the getter's result and the end value are read from Lua. All four arguments are
// checked before Tweens::To runs, so a bad one throws before a tween is made.
template <class T>
int PushTweenTo(lua_State* L) {
    auto getter = Check<std::function<T()>>(L, 1);
    auto setter = Check<std::function<void(T)>>(L, 2);
    PushTween(L, Tweens::To<T>(std::move(getter), std::move(setter), Check<T>(L, 3),
                               Check<float>(L, 4)));
    return 1;
}

// ---- Tween.Tween ----

int Tween_SetEase(lua_State* L) {
    Tween* t = CheckObject<Tween>(L, 1);
    // Self counts as the first stack value, so t:SetEase(ease, 1.5) has three and takes the long
    // overload with DEFAULT_PERIOD. An explicit nil as the last argument counts too and is then
    // read as the overshoot.
    if (lua_gettop(L) >= 3)
        t->SetEase(Check<Ease>(L, 2), Check<float>(L, 3), Opt<float>(L, 4, DEFAULT_PERIOD));
    else
        t->SetEase(Check<Ease>(L, 2));
    return ReturnSelf(L);
}
int Tween_SetLoops(lua_State* L) {
    Tween* t = CheckObject<Tween>(L, 1);
    // Without a loop type the one-argument overload is called, so the choice of type stays with
    // Tween and no default is repeated here.
    if (lua_isnoneornil(L, 3))
        t->SetLoops(Check<int>(L, 2));
    else
        t->SetLoops(Check<int>(L, 2), Check<LoopType>(L, 3));
    return ReturnSelf(L);
}
int Tween_SetDelay(lua_State* L) {
    CheckObject<Tween>(L, 1)->SetDelay(Check<float>(L, 2));
    return ReturnSelf(L);
}
int Tween_SetAutoKill(lua_State* L) {
    // Called bare, t:SetAutoKill() switches the setting on; SetRelative and SetSnapping work the
    // same way.
    CheckObject<Tween>(L, 1)->SetAutoKill(OptBool(L, 2, true));
    return ReturnSelf(L);
}
int Tween_SetUpdate(lua_State* L) {
    // Unlike the neighbouring switches this one has no default: the script must say whether the
    // tween runs on unscaled time.
    CheckObject<Tween>(L, 1)->SetUpdate(Check<bool>(L, 2));
    return ReturnSelf(L);
}
int Tween_SetId(lua_State* L) {
    CheckObject<Tween>(L, 1)->SetId(IdAt(L, 2));
    return ReturnSelf(L);
}
int Tween_SetTarget(lua_State* L) {
    CheckObject<Tween>(L, 1)->SetTarget(TargetAt(L, 2));
    return ReturnSelf(L);
}
int Tween_SetRelative(lua_State* L) {
    CheckObject<Tween>(L, 1)->SetRelative(OptBool(L, 2, true));
    return ReturnSelf(L);
}
int Tween_SetSnapping(lua_State* L) {
    CheckObject<Tween>(L, 1)->SetSnapping(OptBool(L, 2, true));
    return ReturnSelf(L);
}
int Tween_OnStart(lua_State* L) {
    CheckObject<Tween>(L, 1)->OnStart(CallbackAt(L, 2));
    return ReturnSelf(L);
}
int Tween_OnUpdate(lua_State* L) {
    CheckObject<Tween>(L, 1)->OnUpdate(CallbackAt(L, 2));
    return ReturnSelf(L);
}
int Tween_OnComplete(lua_State* L) {
    CheckObject<Tween>(L, 1)->OnComplete(CallbackAt(L, 2));
    return ReturnSelf(L);
}
int Tween_OnKill(lua_State* L) {
    CheckObject<Tween>(L, 1)->OnKill(CallbackAt(L, 2));
    return ReturnSelf(L);
}
// Returns nothing, as do Kill and Goto, so a chain of settings ends at these calls.
int Tween_Restart(lua_State* L) {
    CheckObject<Tween>(L, 1)->Restart(OptBool(L, 2, true));
    return 0;
}
int Tween_Kill(lua_State* L) {
    CheckObject<Tween>(L, 1)->Kill(OptBool(L, 2, false));
    return 0;
}
int Tween_Goto(lua_State* L) {
    CheckObject<Tween>(L, 1)->Goto(Check<float>(L, 2), OptBool(L, 3, false));
    return 0;
}
int Tween_Duration(lua_State* L) {
    // Counts all loops unless the script passes false, so a tween that loops forever reports
    // infinity by default.
    return Push(L, CheckObject<Tween>(L, 1)->Duration(OptBool(L, 2, true)));
}
int Tween_Elapsed(lua_State* L) {
    return Push(L, CheckObject<Tween>(L, 1)->Elapsed(OptBool(L, 2, true)));
}

// KEEL_LUA_METHOD entries go with the Tween_ functions above, written by hand because they need
// default arguments, a choice of overload or self as the result. BoundMethod takes methods that
// need none of this straight from the C++ class.
constexpr Member TWEEN[] = {
    KEEL_LUA_METHOD(Tween, SetEase),
    KEEL_LUA_METHOD(Tween, SetLoops),
    KEEL_LUA_METHOD(Tween, SetDelay),
    KEEL_LUA_METHOD(Tween, SetAutoKill),
    KEEL_LUA_METHOD(Tween, SetUpdate),
    KEEL_LUA_METHOD(Tween, SetId),
    KEEL_LUA_METHOD(Tween, SetTarget),
    KEEL_LUA_METHOD(Tween, SetRelative),
    KEEL_LUA_METHOD(Tween, SetSnapping),
    KEEL_LUA_METHOD(Tween, OnStart),
    KEEL_LUA_METHOD(Tween, OnUpdate),
    KEEL_LUA_METHOD(Tween, OnComplete),
    KEEL_LUA_METHOD(Tween, OnKill),
    BoundMethod<&Tween::Play>("Play"),
    BoundMethod<&Tween::Pause>("Pause"),
    BoundMethod<&Tween::TogglePause>("TogglePause"),
    KEEL_LUA_METHOD(Tween, Restart),
    BoundMethod<&Tween::Complete>("Complete"),
    KEEL_LUA_METHOD(Tween, Kill),
    KEEL_LUA_METHOD(Tween, Goto),
    BoundMethod<&Tween::IsPlaying>("IsPlaying"),
    BoundMethod<&Tween::IsActive>("IsActive"),
    BoundMethod<&Tween::IsComplete>("IsComplete"),
    KEEL_LUA_METHOD(Tween, Duration),
    KEEL_LUA_METHOD(Tween, Elapsed),
    BoundMethod<&Tween::CompletedLoops>("CompletedLoops"),
};

// ---- Tween.Sequence ----

int Sequence_Append(lua_State* L) {
    // Takes a shared reference, not the raw pointer used for self, because the sequence stores its
    // children as TweenRef and shares their ownership.
    CheckObject<Sequence>(L, 1)->Append(CheckShared<Tween>(L, 2));
    return ReturnSelf(L);
}
int Sequence_Join(lua_State* L) {
    CheckObject<Sequence>(L, 1)->Join(CheckShared<Tween>(L, 2));
    return ReturnSelf(L);
}
int Sequence_Insert(lua_State* L) {
    CheckObject<Sequence>(L, 1)->Insert(Check<float>(L, 2), CheckShared<Tween>(L, 3));
    return ReturnSelf(L);
}
int Sequence_AppendInterval(lua_State* L) {
    CheckObject<Sequence>(L, 1)->AppendInterval(Check<float>(L, 2));
    return ReturnSelf(L);
}
int Sequence_PrependInterval(lua_State* L) {
    CheckObject<Sequence>(L, 1)->PrependInterval(Check<float>(L, 2));
    return ReturnSelf(L);
}
int Sequence_AppendCallback(lua_State* L) {
    // Uses Check and not CallbackAt: a timeline callback is an item of its own, so there is no
    // earlier one for nil to clear.
    CheckObject<Sequence>(L, 1)->AppendCallback(Check<std::function<void()>>(L, 2));
    return ReturnSelf(L);
}
int Sequence_InsertCallback(lua_State* L) {
    CheckObject<Sequence>(L, 1)->InsertCallback(Check<float>(L, 2),
                                                Check<std::function<void()>>(L, 3));
    return ReturnSelf(L);
}

// Lists only what a sequence adds; the settings and controls come from Tween, named as the base
// class in RegisterTweenLua.
constexpr Member SEQUENCE[] = {
    KEEL_LUA_METHOD(Sequence, Append),
    KEEL_LUA_METHOD(Sequence, Join),
    KEEL_LUA_METHOD(Sequence, Insert),
    KEEL_LUA_METHOD(Sequence, AppendInterval),
    KEEL_LUA_METHOD(Sequence, PrependInterval),
    KEEL_LUA_METHOD(Sequence, AppendCallback),
    KEEL_LUA_METHOD(Sequence, InsertCallback),
};

// ---- Tween.Tweens ----

int Tweens_To(lua_State* L) { return PushTweenTo<float>(L); }
int Tweens_ToInt(lua_State* L) { return PushTweenTo<int>(L); }
int Tweens_ToVec2(lua_State* L) { return PushTweenTo<Vec2>(L); }
int Tweens_ToVec3(lua_State* L) { return PushTweenTo<Vec3>(L); }
int Tweens_ToColor(lua_State* L) { return PushTweenTo<Color>(L); }
int Tweens_ToRect(lua_State* L) { return PushTweenTo<Rect>(L); }
int Tweens_ToQuat(lua_State* L) { return PushTweenTo<Quat>(L); }
// Differs from ToQuat in its end value, three Euler angles instead of a quaternion, which lets a
// RotateMode say how to turn.
int Tweens_ToRotation(lua_State* L) {
    auto getter = Check<std::function<Quat()>>(L, 1);
    auto setter = Check<std::function<void(Quat)>>(L, 2);
    PushTween(L, Tweens::To(std::move(getter), std::move(setter), Check<Vec3>(L, 3),
                            Check<float>(L, 4), Opt<RotateMode>(L, 5, RotateMode::Fast)));
    return 1;
}
int Tweens_ToText(lua_State* L) {
    auto getter = Check<std::function<std::string()>>(L, 1);
    auto setter = Check<std::function<void(const std::string&)>>(L, 2);
    PushTween(L, Tweens::ToText(std::move(getter), std::move(setter), Check<std::string>(L, 3),
                                Check<float>(L, 4)));
    return 1;
}
int Tweens_Sequence(lua_State* L) {
    PushTween(L, Tweens::Sequence());
    return 1;
}
// A strength or punch: a number for all three axes, or a vector.
Vec3 AmountAt(lua_State* L, int i) {
    // Tests the actual type, so a text such as "2" is not taken for a number. The number 2 becomes
    // {2, 2, 2}.
    if (lua_type(L, i) == LUA_TNUMBER) {
        const float s = Check<float>(L, i);
        return {s, s, s};
    }
    return Check<Vec3>(L, i);
}
// The plain number comes before the amount here, while Punch takes the amount first. Arguments 5
// to 8 may be left out and then go on as 10, 90, false and true.
int Tweens_Shake(lua_State* L) {
    auto getter = Check<std::function<Vec3()>>(L, 1);
    auto setter = Check<std::function<void(Vec3)>>(L, 2);
    PushTween(L, Tweens::Shake(std::move(getter), std::move(setter), Check<float>(L, 3),
                               AmountAt(L, 4), Opt<int>(L, 5, 10), Opt<float>(L, 6, 90),
                               OptBool(L, 7, false), OptBool(L, 8, true)));
    return 1;
}
int Tweens_Punch(lua_State* L) {
    auto getter = Check<std::function<Vec3()>>(L, 1);
    auto setter = Check<std::function<void(Vec3)>>(L, 2);
    PushTween(L, Tweens::Punch(std::move(getter), std::move(setter), AmountAt(L, 3),
                               Check<float>(L, 4), Opt<int>(L, 5, 10), Opt<float>(L, 6, 1)));
    return 1;
}
int Tweens_Jump(lua_State* L) {
    auto getter = Check<std::function<Vec3()>>(L, 1);
    auto setter = Check<std::function<void(Vec3)>>(L, 2);
    PushTween(L, Tweens::Jump(std::move(getter), std::move(setter), Check<Vec3>(L, 3),
                              Check<float>(L, 4), Check<int>(L, 5), Check<float>(L, 6),
                              OptBool(L, 7, false)));
    return 1;
}
// TargetAt builds the key both here and in SetTarget, so the same object or table finds the tween
// again. KillById relies on IdAt in the same way.
int Tweens_Kill(lua_State* L) { return Push(L, Tweens::Kill(TargetAt(L, 1), OptBool(L, 2, false))); }
int Tweens_KillById(lua_State* L) { return Push(L, Tweens::KillById(IdAt(L, 1), OptBool(L, 2, false))); }
int Tweens_PlayById(lua_State* L) { return Push(L, Tweens::PlayById(IdAt(L, 1))); }
int Tweens_PauseById(lua_State* L) { return Push(L, Tweens::PauseById(IdAt(L, 1))); }
int Tweens_KillAll(lua_State* L) { return Push(L, Tweens::KillAll(OptBool(L, 1, false))); }
// An empty list gives an empty table, not nil, so scripts can loop over the result unchecked.
int PushTweenList(lua_State* L, const std::vector<TweenRef>& tweens) {
    lua_createtable(L, static_cast<int>(tweens.size()), 0);
    for (size_t i = 0; i < tweens.size(); ++i) {
        PushTween(L, tweens[i]);
        // PushTween leaves exactly one value on the stack, so the table sits at -2, and
        // lua_rawseti pops that value again. Lua arrays start at 1, so tweens[0] goes to index 1.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}
int Tweens_TweensByTarget(lua_State* L) {
    return PushTweenList(L, Tweens::TweensByTarget(TargetAt(L, 1), OptBool(L, 2, false)));
}
int Tweens_TweensById(lua_State* L) {
    return PushTweenList(L, Tweens::TweensById(IdAt(L, 1), OptBool(L, 2, false)));
}

// These functions have no self, so their own arguments start at slot 1. Each default setting is
// listed twice under one name, once for reading and once for writing the same static.
constexpr Member TWEENS[] = {
    KEEL_LUA_FUNCTION(Tweens, To),
    KEEL_LUA_FUNCTION(Tweens, ToInt),
    KEEL_LUA_FUNCTION(Tweens, ToVec2),
    KEEL_LUA_FUNCTION(Tweens, ToVec3),
    KEEL_LUA_FUNCTION(Tweens, ToColor),
    KEEL_LUA_FUNCTION(Tweens, ToRect),
    KEEL_LUA_FUNCTION(Tweens, ToQuat),
    KEEL_LUA_FUNCTION(Tweens, ToRotation),
    KEEL_LUA_FUNCTION(Tweens, ToText),
    KEEL_LUA_FUNCTION(Tweens, Sequence),
    KEEL_LUA_FUNCTION(Tweens, Shake),
    KEEL_LUA_FUNCTION(Tweens, Punch),
    KEEL_LUA_FUNCTION(Tweens, Jump),
    KEEL_LUA_FUNCTION(Tweens, Kill),
    KEEL_LUA_FUNCTION(Tweens, KillById),
    KEEL_LUA_FUNCTION(Tweens, PlayById),
    KEEL_LUA_FUNCTION(Tweens, PauseById),
    KEEL_LUA_FUNCTION(Tweens, KillAll),
    KEEL_LUA_FUNCTION(Tweens, TweensByTarget),
    KEEL_LUA_FUNCTION(Tweens, TweensById),
    BoundFunction<&Tweens::ActiveCount>("ActiveCount"),
    BoundStaticGet<&Tweens::defaultEase>("defaultEase"),
    BoundStaticSet<&Tweens::defaultEase>("defaultEase"),
    BoundStaticGet<&Tweens::defaultLoopType>("defaultLoopType"),
    BoundStaticSet<&Tweens::defaultLoopType>("defaultLoopType"),
    BoundStaticGet<&Tweens::defaultAutoKill>("defaultAutoKill"),
    BoundStaticSet<&Tweens::defaultAutoKill>("defaultAutoKill"),
};

void RegisterEnums(lua_State* L) {
    // The span passed to RegisterEnum only borrows this vector, so it must live until that call
    // returns.
    std::vector<EnumValue> eases;
    for (const EaseName& e : EaseNames()) eases.push_back({e.name, static_cast<int>(e.ease)});
    RegisterEnum(L, "Tween.Ease", std::span<const EnumValue>(eases));
    // The numbers here and below are written by hand and must follow the order of the C++
    // enumerators, which count from 0. An enumerator inserted before Yoyo would shift the C++
    // values but not these.
    RegisterEnum(L, "Tween.LoopType", {{"Restart", 0}, {"Yoyo", 1}, {"Incremental", 2}});
    RegisterEnum(L, "Tween.RotateMode",
                 {{"Fast", 0}, {"FastBeyond360", 1}, {"WorldAxisAdd", 2}, {"LocalAxisAdd", 3}});
    RegisterEnum(L, "Tween.PathType", {{"Linear", 0}, {"CatmullRom", 1}, {"Bezier", 2}});
    RegisterEnum(L, "Tween.PathMode", {{"Ignore", 0}, {"Space3D", 1}, {"TopDown2D", 2}, {"Side2D", 3}});
}

}  // namespace

// Registers Tween ahead of the two classes that name it as their base. Tweener adds no members but
// still needs its own entry, because PushTween pushes values under that class.
void RegisterTweenLua(lua_State* L) {
    RegisterEnums(L);
    RegisterClass<Tween>(L, "Tween.Tween", TWEEN);
    RegisterClass<Tweener, Tween>(L, "Tween.Tweener", {});
    RegisterClass<Sequence, Tween>(L, "Tween.Sequence", SEQUENCE);
    RegisterClass<Tweens>(L, "Tween.Tweens", TWEENS);
}

}  // namespace keel::tween
