// Class registration, object userdata, member lookup and overload dispatch.
#include "platform/luahost/class_binding.h"

#include <atomic>
#include <deque>
#include <new>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

extern "C" {
#include <lauxlib.h>
}

#include "platform/luahost/host_internal.h"

namespace keel::luahost {
namespace detail {

struct ClassInfo {
    std::string name;
    int slot = -1;
    int depth = 0;
    const ClassInfo* base = nullptr;
    bool engineObject = false;
    bool ownGetters = false;   // getters registered on this class itself
    bool indexByScript = false;  // instance __index is INDEX_SCRIPT, not the method table
    void* (*toBase)(void*) = nullptr;
    void* (*fromObject)(engine::Object*) = nullptr;
    bool (*isInstance)(engine::Object*) = nullptr;
    // Registry references of the class's tables.
    int metatable = LUA_NOREF, classTable = LUA_NOREF, methods = LUA_NOREF, getters = LUA_NOREF,
        setters = LUA_NOREF, staticGetters = LUA_NOREF, staticSetters = LUA_NOREF;
};

// Finds the cached userdata of a shared object: object address -> slot of the registry's
// sharedCache. Kept in C++ because a Lua table keyed by ever new addresses is slow to fill.
// Shared by the registry and its cached boxes, whichever the state finalises last frees it.
struct SharedIndex {
    std::unordered_map<const void*, int> slots;
    std::vector<int> freeSlots;
    int nextSlot = 1;
    int users = 1;  // the registry and every cached box

    int Add(const void* pointer) {
        int slot = nextSlot;
        if (freeSlots.empty()) {
            ++nextSlot;
        } else {
            slot = freeSlots.back();
            freeSlots.pop_back();
        }
        slots[pointer] = slot;
        ++users;
        return slot;
    }
    // A cached box is gone: its slot is free, and the address finds it no more (unless a newer
    // box took the address over).
    void Remove(const void* pointer, int slot) {
        if (auto it = slots.find(pointer); it != slots.end() && it->second == slot) slots.erase(it);
        freeSlots.push_back(slot);
        Release();
    }
    void Release() {
        if (--users == 0) delete this;
    }
};

namespace {

// The registry key of the ClassRegistry userdata: a number, found without hashing a string.
// No registry reference (luaL_ref) reaches it.
constexpr int REGISTRY_KEY = 0x6b65656c;

std::atomic<int> g_nextSlot{0};

enum class Kind : uint8_t { Number, String, Boolean, Table, Function, Nil, Any, Class };

struct Token {
    Kind kind;
    int slot = -1;
    bool optional = false;
};

struct Candidate {
    std::vector<Token> tokens;
    lua_CFunction fn;
};

struct OverloadSet {
    std::string qualifiedName;
    int first;  // stack index of the first argument the signatures describe
    std::vector<Candidate> candidates;
};

struct ClassRegistry {
    std::deque<ClassInfo> classes;
    std::vector<ClassInfo*> bySlot;
    std::unordered_map<std::string, ClassInfo*> byName;
    std::unordered_map<std::type_index, const ClassInfo*> byType;
    std::unordered_map<std::type_index, const ClassInfo*> inferred;  // unregistered dynamic types
    std::deque<OverloadSet> overloads;
    int cache = LUA_NOREF;        // weak-valued: instance id -> engine object userdata
    int sharedCache = LUA_NOREF;  // weak-valued: cache slot -> shared object userdata
    SharedIndex* shared = new SharedIndex();

    ~ClassRegistry() { shared->Release(); }

    ClassInfo* Find(int slot) const {
        return slot >= 0 && static_cast<size_t>(slot) < bySlot.size() ? bySlot[slot] : nullptr;
    }
};

int RegistryGc(lua_State* L) {
    static_cast<ClassRegistry*>(lua_touserdata(L, 1))->~ClassRegistry();
    return 0;
}

// A registry reference to a new weak-valued table.
int NewWeakTable(lua_State* L) {
    lua_createtable(L, 0, 0);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

ClassRegistry& Registry(lua_State* L) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, REGISTRY_KEY);
    auto* reg = static_cast<ClassRegistry*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (reg) return *reg;
    reg = new (lua_newuserdata(L, sizeof(ClassRegistry))) ClassRegistry();
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, RegistryGc);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_rawseti(L, LUA_REGISTRYINDEX, REGISTRY_KEY);
    reg->cache = NewWeakTable(L);
    reg->sharedCache = NewWeakTable(L);
    return *reg;
}

bool IsA(const ClassInfo* c, int slot) {
    for (; c; c = c->base)
        if (c->slot == slot) return true;
    return false;
}

// The object as class cls, or nullptr when it is gone.
void* BoxPointer(const Box* box) {
    return !box->engineObject || box->handle.Get() ? box->pointer : nullptr;
}

void* Upcast(const ClassInfo* c, void* p, int slot) {
    for (; c->slot != slot; c = c->base) p = c->toBase(p);
    return p;
}

int BoxGc(lua_State* L) {
    Box* box = static_cast<Box*>(lua_touserdata(L, 1));
    if (box->index) box->index->Remove(box->pointer, box->cacheSlot);
    box->~Box();
    return 0;
}

int BoxToString(lua_State* L) {
    Box* box = static_cast<Box*>(lua_touserdata(L, 1));
    if (box->engineObject) {
        engine::Object* o = box->handle.Get();
        lua_pushfstring(L, "%s: %s", box->cls->name.c_str(), o ? o->name().c_str() : "null");
    } else {
        lua_pushfstring(L, "%s: %p", box->cls->name.c_str(), box->pointer);
    }
    return 1;
}

// A destroyed engine object answers nothing but raises, naming the member.
void CheckAlive(lua_State* L, const Box* box) {
    if (box->engineObject && !box->handle.Get())
        luaL_error(L, "attempt to use a destroyed object (member '%s' of %s)",
                   lua_tostring(L, 2) ? lua_tostring(L, 2) : "?", box->cls->name.c_str());
}

// Property half of __index of instances (the method half is Lua, see INDEX_SCRIPT). Upvalue:
// getters (chained to the base's by metatables).
int InstanceProperty(lua_State* L) {
    Box* box = static_cast<Box*>(lua_touserdata(L, 1));
    CheckAlive(L, box);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(1));
    if (lua_CFunction getter = lua_tocfunction(L, -1)) {
        lua_settop(L, 2);
        return getter(L);
    }
    lua_pushnil(L);
    return 1;
}

// __index of instances with properties: methods straight from the class's method table, in Lua
// so the JIT compiles the lookup; a destroyed object's method then refuses it as its argument
// #1. Shared classes without properties use the method table itself, which the interpreter
// reads without a call.
constexpr const char INDEX_SCRIPT[] = R"lua(
local methods, property = ...
return function(self, key)
  local m = methods[key]
  if m ~= nil then return m end
  return property(self, key)
end
)lua";

// __newindex of instances. Upvalues: setters, getters.
int InstanceNewIndex(lua_State* L) {
    Box* box = static_cast<Box*>(lua_touserdata(L, 1));
    CheckAlive(L, box);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(1));
    if (lua_CFunction setter = lua_tocfunction(L, -1)) {
        lua_settop(L, 3);
        lua_insert(L, 2);  // self, value, name (for error messages)
        return setter(L);
    }
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(2));
    if (!lua_isnil(L, -1))
        return luaL_error(L, "property '%s' of %s is read-only", lua_tostring(L, 2),
                          box->cls->name.c_str());
    return luaL_error(L, "%s has no property '%s'", box->cls->name.c_str(),
                      lua_tostring(L, 2) ? lua_tostring(L, 2) : "?");
}

// __index of class tables. Upvalues: static getters, the base class table (or nil).
int ClassIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_CFunction getter = lua_tocfunction(L, -1)) {
        lua_settop(L, 0);
        return getter(L);
    }
    if (lua_isnil(L, lua_upvalueindex(2))) return 0;
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(2));
    return 1;
}

// __newindex of class tables. Upvalues: static setters, static getters, class name. Keys that
// are no property are stored in the table, so scripts may extend a class.
int ClassNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_CFunction setter = lua_tocfunction(L, -1)) {
        lua_settop(L, 3);
        lua_remove(L, 1);
        lua_insert(L, 1);  // value, name (for error messages)
        return setter(L);
    }
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(2));
    if (!lua_isnil(L, -1))
        return luaL_error(L, "property '%s' of %s is read-only", lua_tostring(L, 2),
                          lua_tostring(L, lua_upvalueindex(3)));
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

bool Matches(lua_State* L, const Token& t, int index) {
    int type = lua_type(L, index);
    if (type <= LUA_TNIL) return t.optional || t.kind == Kind::Nil || t.kind == Kind::Any;
    switch (t.kind) {
        case Kind::Number: return type == LUA_TNUMBER;
        case Kind::String: return type == LUA_TSTRING;
        case Kind::Boolean: return type == LUA_TBOOLEAN;
        case Kind::Table: return type == LUA_TTABLE;
        case Kind::Function: return type == LUA_TFUNCTION;
        case Kind::Nil: return false;
        case Kind::Any: return true;
        case Kind::Class: {
            Box* box = ToBox(L, index);
            return box && IsA(box->cls, t.slot);
        }
    }
    return false;
}

}  // namespace

void CheckStackBalance(lua_State* L, int before, int results) {
    const int top = lua_gettop(L);
    if (results >= 0 && top == before + results) return;
    throw std::logic_error("bound function unbalanced the stack: it returned " +
                           std::to_string(results) + " results with " +
                           std::to_string(top - before) + " values pushed");
}

namespace {

// Balanced for a function chosen at run time.
int CallBalanced(lua_State* L, lua_CFunction fn) {
    if constexpr (!STACK_CHECK) return fn(L);
    const int before = lua_gettop(L);
    const int results = fn(L);
    CheckStackBalance(L, before, results);
    return results;
}

// Overload dispatcher. Upvalue: the OverloadSet.
int Dispatch(lua_State* L) {
    auto* set = static_cast<const OverloadSet*>(lua_touserdata(L, lua_upvalueindex(1)));
    int count = lua_gettop(L) - set->first + 1;
    for (const Candidate& c : set->candidates) {
        if (count > static_cast<int>(c.tokens.size())) continue;
        bool ok = true;
        for (size_t i = 0; ok && i < c.tokens.size(); ++i)
            ok = Matches(L, c.tokens[i], set->first + static_cast<int>(i));
        if (ok) return RunGuarded(L, [fn = c.fn](lua_State* s) { return CallBalanced(s, fn); });
    }
    return luaL_error(L, "invalid arguments to method: %s", set->qualifiedName.c_str());
}

std::vector<Token> ParseSignature(const ClassRegistry& reg, std::string_view text) {
    static const std::unordered_map<std::string_view, Kind> PRIMITIVES = {
        {"number", Kind::Number},     {"string", Kind::String}, {"boolean", Kind::Boolean},
        {"table", Kind::Table},       {"function", Kind::Function}, {"nil", Kind::Nil},
        {"any", Kind::Any}};
    std::vector<Token> tokens;
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view part = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        if (part.empty()) continue;
        Token t{Kind::Any};
        if (part.back() == '?') {
            t.optional = true;
            part.remove_suffix(1);
        }
        if (auto it = PRIMITIVES.find(part); it != PRIMITIVES.end()) {
            t.kind = it->second;
        } else if (auto c = reg.byName.find(std::string(part)); c != reg.byName.end()) {
            t.kind = Kind::Class;
            t.slot = c->second->slot;
        } else {
            throw std::logic_error("overload signature names an unregistered class: " +
                                   std::string(part));
        }
        tokens.push_back(t);
    }
    return tokens;
}

int NewTableRef(lua_State* L, int baseRef) {
    lua_newtable(L);
    if (baseRef != LUA_NOREF) {
        lua_createtable(L, 0, 1);
        lua_rawgeti(L, LUA_REGISTRYINDEX, baseRef);
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
    }
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// Pushes the table that holds the last part of a dotted name, creating global tables on the
// way; leaf receives that last part.
void PushParent(lua_State* L, std::string_view dotted, std::string* leaf) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    size_t dot;
    while ((dot = dotted.find('.')) != std::string_view::npos) {
        std::string part(dotted.substr(0, dot));
        lua_getfield(L, -1, part.c_str());
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -1);
            lua_setfield(L, -3, part.c_str());
        }
        lua_remove(L, -2);
        dotted.remove_prefix(dot + 1);
    }
    *leaf = std::string(dotted);
}

ClassInfo* CreateClass(lua_State* L, ClassRegistry& reg, const ClassDescription& desc) {
    const ClassInfo* base = nullptr;
    if (desc.baseSlot >= 0 && !(base = reg.Find(desc.baseSlot)))
        throw std::logic_error(std::string("register the base class of ") + desc.luaName +
                               " first");
    ClassInfo& c = reg.classes.emplace_back();
    c.name = desc.luaName;
    c.slot = desc.slot;
    c.base = base;
    c.depth = base ? base->depth + 1 : 0;
    c.engineObject = desc.engineObject;
    c.toBase = desc.toBase;
    c.fromObject = desc.fromObject;
    c.isInstance = desc.isInstance;
    c.methods = NewTableRef(L, base ? base->methods : LUA_NOREF);
    c.getters = NewTableRef(L, base ? base->getters : LUA_NOREF);
    c.setters = NewTableRef(L, base ? base->setters : LUA_NOREF);
    c.staticGetters = NewTableRef(L, LUA_NOREF);
    c.staticSetters = NewTableRef(L, LUA_NOREF);

    lua_createtable(L, 0, 5);  // instance metatable (__index: see UpdateInstanceIndex)
    lua_rawgeti(L, LUA_REGISTRYINDEX, c.setters);
    lua_rawgeti(L, LUA_REGISTRYINDEX, c.getters);
    lua_pushcclosure(L, InstanceNewIndex, 2);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, BoxToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushcfunction(L, BoxGc);
    lua_setfield(L, -2, "__gc");
    lua_pushstring(L, desc.luaName);
    lua_setfield(L, -2, "__name");
    c.metatable = luaL_ref(L, LUA_REGISTRYINDEX);

    lua_newtable(L);  // the class table scripts see
    lua_createtable(L, 0, 2);
    lua_rawgeti(L, LUA_REGISTRYINDEX, c.staticGetters);
    if (base)
        lua_rawgeti(L, LUA_REGISTRYINDEX, base->classTable);
    else
        lua_pushnil(L);
    lua_pushcclosure(L, ClassIndex, 2);
    lua_setfield(L, -2, "__index");
    lua_rawgeti(L, LUA_REGISTRYINDEX, c.staticSetters);
    lua_rawgeti(L, LUA_REGISTRYINDEX, c.staticGetters);
    lua_pushstring(L, desc.luaName);
    lua_pushcclosure(L, ClassNewIndex, 3);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    c.classTable = luaL_ref(L, LUA_REGISTRYINDEX);
    std::string leaf;
    PushParent(L, desc.luaName, &leaf);
    lua_insert(L, -2);
    lua_setfield(L, -2, leaf.c_str());
    lua_pop(L, 1);

    if (reg.bySlot.size() <= static_cast<size_t>(desc.slot)) reg.bySlot.resize(desc.slot + 1);
    reg.bySlot[desc.slot] = &c;
    reg.byName[c.name] = &c;
    reg.byType[std::type_index(*desc.type)] = &c;
    reg.inferred.clear();
    return &c;
}

bool HasGetters(const ClassInfo* c) {
    for (; c; c = c->base)
        if (c->ownGetters) return true;
    return false;
}

// Sets the instance __index of c: the method table while no property can answer (and nothing
// is destroyed to refuse), INDEX_SCRIPT from the first getter on c or a base class on. A new
// class (created) has none yet.
void UpdateInstanceIndex(lua_State* L, ClassInfo& c, bool created) {
    const bool byScript = c.engineObject || HasGetters(&c);
    if (!created && byScript == c.indexByScript) return;
    c.indexByScript = byScript;
    lua_rawgeti(L, LUA_REGISTRYINDEX, c.metatable);
    if (byScript) {
        luaL_loadbuffer(L, INDEX_SCRIPT, sizeof INDEX_SCRIPT - 1, "=keel.index");
        lua_rawgeti(L, LUA_REGISTRYINDEX, c.methods);
        lua_rawgeti(L, LUA_REGISTRYINDEX, c.getters);
        lua_pushcclosure(L, InstanceProperty, 1);
        lua_call(L, 2, 1);
    } else {
        lua_rawgeti(L, LUA_REGISTRYINDEX, c.methods);
    }
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
}

void SetMember(lua_State* L, int tableRef, const char* name) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, tableRef);
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

// Pushes the function a member entry stands for (an overload dispatcher for overload sets).
void PushMemberFunction(lua_State* L, ClassRegistry& reg, const std::string& owner,
                        const Member& m) {
    if (m.fn) {
        lua_pushcfunction(L, m.fn);
        return;
    }
    OverloadSet& set = reg.overloads.emplace_back();
    set.qualifiedName = owner + "." + m.name;
    set.first = m.kind == MemberKind::Method ? 2 : 1;
    for (size_t i = 0; i < m.overloadCount; ++i)
        set.candidates.push_back({ParseSignature(reg, m.overloads[i].signature), m.overloads[i].fn});
    lua_pushlightuserdata(L, &set);
    lua_pushcclosure(L, Dispatch, 1);
}

const ClassInfo* ClassFor(ClassRegistry& reg, engine::Object* o, int slot) {
    std::type_index type(typeid(*o));
    if (auto it = reg.byType.find(type); it != reg.byType.end()) return it->second;
    if (auto it = reg.inferred.find(type); it != reg.inferred.end()) return it->second;
    const ClassInfo* best = reg.Find(slot);
    for (const ClassInfo& c : reg.classes)
        if (c.engineObject && (!best || c.depth > best->depth) && c.isInstance(o)) best = &c;
    if (!best) throw std::logic_error("no Lua class is registered for the object " + o->name());
    reg.inferred[type] = best;
    return best;
}

// Sees the box's object as class cls (a class registered since may fit an object better).
void SetClass(lua_State* L, Box* box, const ClassInfo* cls) {
    box->cls = cls;
    box->slot = cls->slot;
    if (box->engineObject) box->pointer = cls->fromObject(box->handle.Get());
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatable);
    lua_setmetatable(L, -2);
}

void NewEngineBox(lua_State* L, const ClassInfo* cls, engine::Object* object) {
    new (lua_newuserdata(L, sizeof(Box)))
        Box{BOX_MAGIC, cls->slot, cls->fromObject(object), object, true, true, 0, cls, nullptr, {}};
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatable);
    lua_setmetatable(L, -2);
}

// A new userdata, not in the identity cache yet.
Box* NewSharedBox(lua_State* L, const ClassInfo* cls, std::shared_ptr<void> owner, void* pointer) {
    auto* box = new (lua_newuserdata(L, sizeof(Box)))
        Box{BOX_MAGIC, cls->slot, pointer, {}, false, false, 0, cls, nullptr, std::move(owner)};
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatable);
    lua_setmetatable(L, -2);
    return box;
}

const ClassInfo* SharedClass(const ClassRegistry& reg, int slot) {
    const ClassInfo* cls = reg.Find(slot);
    if (!cls) throw std::logic_error("no Lua class is registered for a shared object");
    return cls;
}

// Enters the shared object's userdata on top in the identity cache; it stays on top.
void CacheTop(lua_State* L, const ClassRegistry& reg, Box* box) {
    box->cacheSlot = reg.shared->Add(box->pointer);
    box->index = reg.shared;
    box->cached = true;
    lua_rawgeti(L, LUA_REGISTRYINDEX, reg.sharedCache);
    lua_pushvalue(L, -2);
    lua_rawseti(L, -2, box->cacheSlot);
    lua_pop(L, 1);
}

}  // namespace

int NextTypeSlot() { return g_nextSlot++; }

int PropertyNameIndex(lua_CFunction running) {
    if (running == InstanceNewIndex) return 3;  // self, value, name
    if (running == ClassNewIndex) return 2;     // value, name
    return 0;
}

void RegisterClass(lua_State* L, const ClassDescription& desc, std::span<const Member> members) {
    ClassRegistry& reg = Registry(L);
    ClassInfo* c = reg.Find(desc.slot);
    if (!c) {
        c = CreateClass(L, reg, desc);
        UpdateInstanceIndex(L, *c, true);
    }
    for (const Member& m : members) {
        PushMemberFunction(L, reg, c->name, m);
        switch (m.kind) {
            case MemberKind::Method:
                SetMember(L, c->methods, m.name);
                SetMember(L, c->classTable, m.name);
                break;
            case MemberKind::Function: SetMember(L, c->classTable, m.name); break;
            case MemberKind::Get:
                SetMember(L, c->getters, m.name);
                c->ownGetters = true;
                break;
            case MemberKind::Set: SetMember(L, c->setters, m.name); break;
            case MemberKind::StaticGet: SetMember(L, c->staticGetters, m.name); break;
            case MemberKind::StaticSet: SetMember(L, c->staticSetters, m.name); break;
        }
        lua_pop(L, 1);
    }
    for (ClassInfo& d : reg.classes)  // new getters reach the derived classes too
        UpdateInstanceIndex(L, d, false);
}

void* ToPointer(lua_State* L, int index, int slot, bool* destroyed) {
    Box* box = ToBox(L, index);
    if (!box || !IsA(box->cls, slot)) return nullptr;
    void* p = BoxPointer(box);
    if (!p) {
        *destroyed = true;
        return nullptr;
    }
    return Upcast(box->cls, p, slot);
}

void* CheckPointer(lua_State* L, int index, int slot) {
    bool destroyed = false;
    if (void* p = ToPointer(L, index, slot, &destroyed)) return p;
    if (destroyed) throw ArgError(index, "attempt to use a destroyed object");
    const char* got = BoundClassName(L, index);
    throw ArgError(index, std::string(ClassName(L, slot)) + " expected, got " +
                              (got ? got : luaL_typename(L, index)));
}

void PushEngineObject(lua_State* L, engine::Object* object, int slot) {
    if (!object) {
        lua_pushnil(L);
        return;
    }
    ClassRegistry& reg = Registry(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, reg.cache);
    lua_rawgeti(L, -1, object->GetInstanceID());
    if (Box* box = ToBox(L, -1)) {
        if (!IsA(box->cls, slot))  // a class registered since: see it as the better one
            SetClass(L, box, ClassFor(reg, object, slot));
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    NewEngineBox(L, ClassFor(reg, object, slot), object);
    lua_pushvalue(L, -1);
    lua_rawseti(L, -3, object->GetInstanceID());
    lua_remove(L, -2);
}

void PushShared(lua_State* L, std::shared_ptr<void> owner, void* pointer, int slot) {
    if (!pointer) {
        lua_pushnil(L);
        return;
    }
    ClassRegistry& reg = Registry(L);
    const ClassInfo* cls = SharedClass(reg, slot);
    if (auto it = reg.shared->slots.find(pointer); it != reg.shared->slots.end()) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, reg.sharedCache);
        lua_rawgeti(L, -1, it->second);
        lua_remove(L, -2);
        // nil when the userdata awaits its finaliser
        if (Box* box = ToBox(L, -1)) {
            if (box->cls == cls) return;
            // The same object seen as a class above or below the userdata's: one userdata,
            // seen as the more derived of the two.
            if (IsA(box->cls, slot) && Upcast(box->cls, box->pointer, slot) == pointer) return;
            if (IsA(cls, box->cls->slot) && Upcast(cls, pointer, box->cls->slot) == box->pointer) {
                SetClass(L, box, cls);
                box->pointer = pointer;
                return;
            }
        }
        lua_pop(L, 1);
    }
    CacheTop(L, reg, NewSharedBox(L, cls, std::move(owner), pointer));
}

void PushNewShared(lua_State* L, std::shared_ptr<void> owner, void* pointer, int slot) {
    NewSharedBox(L, SharedClass(Registry(L), slot), std::move(owner), pointer);
}

void CacheShared(lua_State* L, int index, Box* box) {
    lua_pushvalue(L, index);  // before the stack grows: index may count from the top
    CacheTop(L, Registry(L), box);
    lua_pop(L, 1);
}

const char* ClassName(lua_State* L, int slot) {
    const ClassInfo* c = Registry(L).Find(slot);
    return c ? c->name.c_str() : "object";
}

const char* BoundClassName(lua_State* L, int index) {
    Box* box = ToBox(L, index);
    return box ? box->cls->name.c_str() : nullptr;
}

}  // namespace detail

namespace {

// Pushes the table of that dotted name ("Engine.LogType"), made when absent.
void PushNamedTable(lua_State* L, const char* luaName, int sizeHint) {
    std::string leaf;
    detail::PushParent(L, luaName, &leaf);
    lua_getfield(L, -1, leaf.c_str());
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_createtable(L, 0, sizeHint);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, leaf.c_str());
    }
    lua_remove(L, -2);  // the parent
}

}  // namespace

void RegisterEnum(lua_State* L, const char* luaName, std::initializer_list<EnumValue> values) {
    RegisterEnum(L, luaName, std::span<const EnumValue>(values.begin(), values.size()));
}

void RegisterEnum(lua_State* L, const char* luaName, std::span<const EnumValue> values) {
    PushNamedTable(L, luaName, static_cast<int>(values.size()));
    for (const EnumValue& v : values) {
        lua_pushinteger(L, v.value);
        lua_setfield(L, -2, v.name);
    }
    lua_pop(L, 1);
}

void RegisterFunctions(lua_State* L, const char* luaName, std::span<const Member> functions) {
    PushNamedTable(L, luaName, 0);
    detail::ClassRegistry& reg = detail::Registry(L);
    for (const Member& m : functions) {
        detail::PushMemberFunction(L, reg, luaName, m);
        lua_setfield(L, -2, m.name);
    }
    lua_pop(L, 1);
}

bool IsNullObject(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return true;
    detail::Box* box = detail::ToBox(L, index);
    return box && detail::BoxPointer(box) == nullptr;
}

}  // namespace keel::luahost
