// The pb module: schema loading, table encode/decode, type information, options, hooks, states.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <lua.hpp>

#include "platform/luamods/pb_bytes.h"
#include "platform/luamods/pb_codec.h"
#include "platform/luamods/pb_module.h"
#include "platform/luamods/pb_state.h"

namespace keel::luamods {

namespace {

// The current state and the context, pushed above the arguments; idx is the state's slot.
struct Current {
    PbState* S;
    PbContext* X;
    int idx;
    PbSession session;
};

// nargs >= 0 first fixes the argument count, so the pushed values land after every argument.
Current Enter(lua_State* L, int nargs = -1) {
    if (nargs >= 0) lua_settop(L, nargs);
    PbSession s = PbPushSession(L);
    PbSettle(s.state);
    return {s.state, s.context, s.contextIdx - 1, s};
}

// pb.clear(), pb.clear(type), pb.clear(type, field). Types only: options, hooks and default
// tables belong to the context, not the state. Unknown names are no error.
int Pb_Clear(lua_State* L) {
    Current c = Enter(L, 2);
    if (lua_isnoneornil(L, 1)) {
        c.S->schema.Clear();
        return 0;
    }
    size_t len;
    const char* name = luaL_checklstring(L, 1, &len);
    const PbType* t = c.S->schema.Find(std::string_view(name, len));
    if (!t) return 0;
    if (lua_isnoneornil(L, 2)) c.S->schema.Remove(t->name);
    else c.S->schema.RemoveField(t->name, luaL_checkstring(L, 2));
    return 0;
}

int Pb_Load(lua_State* L) {
    std::string_view data;
    if (!PbToBytes(L, 1, data)) luaL_typerror(L, 1, "string/buffer/slice");
    return PbLoadIntoCurrent(L, data);
}

int Pb_LoadFile(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    FILE* f = std::fopen(name, "rb");
    if (!f) {
        lua_pushnil(L);
        lua_pushfstring(L, "%s: %s", name, std::strerror(errno));
        return 2;
    }
    std::string data;
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    std::fclose(f);
    return PbLoadIntoCurrent(L, data);
}

int Pb_Encode(lua_State* L) {
    Current c = Enter(L, 3);
    const PbType* t = PbCheckType(L, c.S, 1);
    if (t->isEnum) luaL_argerror(L, 1, "message type expected");
    luaL_checktype(L, 2, LUA_TTABLE);
    PbBuffer* b = lua_isnoneornil(L, 3) ? nullptr : PbTestBuffer(L, 3);
    if (!lua_isnoneornil(L, 3) && !b) luaL_typerror(L, 3, "pb.Buffer");
    std::string out;
    PbEncode(L, c.session, t, 2, out);
    if (b) {
        b->data.append(out);
        lua_pushvalue(L, 3);
    } else {
        lua_pushlstring(L, out.data(), out.size());
    }
    return 1;
}

std::string_view CheckData(lua_State* L, int arg) {
    std::string_view data;
    if (lua_isnoneornil(L, arg)) return data;
    if (!PbToBytes(L, arg, data)) luaL_typerror(L, arg, "string/buffer/slice");
    return data;
}

int Pb_Decode(lua_State* L) {
    Current c = Enter(L, 3);
    const PbType* t = PbCheckType(L, c.S, 1);
    if (t->isEnum) luaL_argerror(L, 1, "message type expected");
    std::string_view data = CheckData(L, 2);
    int table = 0;
    if (!lua_isnoneornil(L, 3)) {
        luaL_checktype(L, 3, LUA_TTABLE);
        table = 3;
    }
    PbDecode(L, c.session, t, data, table);
    return 1;
}

// pb.pack(type, [buffer,] ...) encodes the arguments as the fields in number order (appending to
// the buffer and returning it when one is given); pb.pack(fmt, ...) packs them by format letters
// like b:pack.
int Pb_Pack(lua_State* L) {
    Current c = Enter(L);
    int last = c.idx - 1;
    size_t len;
    const char* first = luaL_checklstring(L, 1, &len);
    const PbType* t = c.S->schema.Find(std::string_view(first, len));
    std::string out;
    if (t && !t->isEnum) {
        PbBuffer* b = PbTestBuffer(L, 2);
        PbEncodeArgs(L, c.session, t, b ? 3 : 2, last, out);
        if (b) {
            b->data.append(out);
            lua_pushvalue(L, 2);
            return 1;
        }
    } else {
        lua_settop(L, last);
        PbPackFormat(L, out, first, 2);
    }
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

// pb.unpack(type, data) returns the fields in number order, a field absent from the data as
// pb.unpack's defaults give it; pb.unpack(data, type) is the same. pb.unpack(data, fmt, ...)
// reads by format letters like s:unpack.
int Pb_Unpack(lua_State* L) {
    Current c = Enter(L);
    int last = c.idx - 1;
    const PbType* t = nullptr;
    int dataArg = 1;
    if (lua_type(L, 1) == LUA_TSTRING) {
        size_t len;
        const char* name = lua_tolstring(L, 1, &len);
        t = c.S->schema.Find(std::string_view(name, len));
        if (t && !t->isEnum) dataArg = 2;
        else t = nullptr;
    }
    size_t len;
    const char* second = dataArg == 1 ? luaL_checklstring(L, 2, &len) : nullptr;
    if (!t) {
        t = c.S->schema.Find(std::string_view(second, len));
        if (t && t->isEnum) t = nullptr;
    }
    std::string_view data = CheckData(L, dataArg);
    if (t) {
        PbDecode(L, c.session, t, data, 0, true);
        int table = lua_gettop(L);
        luaL_checkstack(L, static_cast<int>(t->byNumberOrder.size()) + 4, "too many fields");
        for (const PbField* f : t->byNumberOrder) {
            lua_pushlstring(L, f->name.data(), f->name.size());
            lua_rawget(L, table);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                PbPushAbsentField(L, c.session, t, *f);
            }
        }
        return static_cast<int>(t->byNumberOrder.size());
    }
    lua_settop(L, last);
    PbSlice s;
    s.data.assign(data.data(), data.size());
    s.levels.assign(1, PbSliceView{0, 0, s.data.size()});
    return PbUnpackFormat(L, s, second, 3);
}

const char* KindOf(const PbType* t) { return t->isEnum ? "enum" : t->isMap ? "map" : "message"; }

int PushTypeInfo(lua_State* L, const PbType* t) {
    lua_pushlstring(L, t->name.data(), t->name.size());
    lua_pushlstring(L, t->basename.data(), t->basename.size());
    lua_pushstring(L, KindOf(t));
    return 3;
}

int Pb_Type(lua_State* L) {
    Current c = Enter(L, 1);
    size_t len;
    const char* name = luaL_checklstring(L, 1, &len);
    const PbType* t = c.S->schema.Find(std::string_view(name, len));
    return t ? PushTypeInfo(L, t) : 0;
}

// The iterator of pb.types(): given the previous full name (nil to start), the next type by name.
int TypesNext(lua_State* L) {
    Current c = Enter(L, 2);
    const auto& types = c.S->schema.Types();
    auto it = types.begin();
    if (!lua_isnil(L, 2)) {
        size_t len;
        const char* prev = luaL_checklstring(L, 2, &len);
        if (len == 0 || prev[0] != '.') return 0;   // not a name this iterator gave
        it = types.upper_bound(std::string_view(prev, len));
    }
    return it == types.end() ? 0 : PushTypeInfo(L, it->second.get());
}

int Pb_Types(lua_State* L) {
    lua_pushcfunction(L, TypesNext);
    return 1;
}

// An enum's "fields" are its values: name and number.
int PushEnumValueInfo(lua_State* L, const std::string& name, int32_t value) {
    lua_pushlstring(L, name.data(), name.size());
    lua_pushinteger(L, value);
    return 2;
}

int PushFieldInfo(lua_State* L, const Current& c, const PbType* t, const PbField& f) {
    lua_pushlstring(L, f.name.data(), f.name.size());
    lua_pushinteger(L, f.number);
    if (f.type == PB_MESSAGE || f.type == PB_ENUM || f.type == PB_GROUP) lua_pushlstring(L, f.typeName.data(), f.typeName.size());
    else lua_pushstring(L, PbFieldTypeName(f.type));
    PbPushFieldDefault(L, c.S->schema, c.X->options, f, false);
    lua_pushstring(L, f.packed ? "packed" : f.repeated ? "repeated" : "optional");
    if (f.oneofIndex < 0) return 5;
    const std::string& oneof = t->oneofs[static_cast<size_t>(f.oneofIndex)];
    lua_pushlstring(L, oneof.data(), oneof.size());
    lua_pushinteger(L, f.oneofIndex);   // as the descriptor numbers it, from 0
    return 7;
}

// A number argument: a Lua number or a '#' number text ("#12", "#0x0C"), which no field or enum
// value name can be.
bool NumberArg(lua_State* L, int idx, int32_t& out) {
    int type = lua_type(L, idx);
    size_t len = 0;
    const char* s = type == LUA_TSTRING ? lua_tolstring(L, idx, &len) : nullptr;
    int64_t v;
    if (type != LUA_TNUMBER && !(s && std::memchr(s, '#', len))) return false;
    if (!ToInt64(L, idx, v)) luaL_argerror(L, idx, lua_pushfstring(L, "integer format error: '%s'", s));
    out = static_cast<int32_t>(v);
    return true;
}

int Pb_Field(lua_State* L) {
    Current c = Enter(L, 2);
    const PbType* t = PbCheckType(L, c.S, 1);
    int32_t number;
    bool byNumber = NumberArg(L, 2, number);
    if (t->isEnum) {
        if (byNumber) {
            auto it = t->nameByValue.find(number);
            return it == t->nameByValue.end() ? 0 : PushEnumValueInfo(L, it->second, it->first);
        }
        auto it = t->valueByName.find(luaL_checkstring(L, 2));
        return it == t->valueByName.end() ? 0 : PushEnumValueInfo(L, it->first, it->second);
    }
    const PbField* f = byNumber ? t->FieldByNumber(number) : t->FieldByName(luaL_checkstring(L, 2));
    return f ? PushFieldInfo(L, c, t, *f) : 0;
}

int FieldsNext(lua_State* L) {
    Current c = Enter(L, 0);
    const PbType* t = c.S->schema.Find(lua_tostring(L, lua_upvalueindex(1)));
    size_t i = static_cast<size_t>(lua_tointeger(L, lua_upvalueindex(2)));
    size_t count = t ? (t->isEnum ? t->values.size() : t->byNumberOrder.size()) : 0;
    if (i >= count) return 0;
    lua_pushinteger(L, static_cast<lua_Integer>(i + 1));
    lua_replace(L, lua_upvalueindex(2));
    if (t->isEnum) return PushEnumValueInfo(L, t->values[i].first, t->values[i].second);
    return PushFieldInfo(L, c, t, *t->byNumberOrder[i]);
}

int Pb_Fields(lua_State* L) {
    Current c = Enter(L, 1);
    const PbType* t = PbCheckType(L, c.S, 1);
    lua_pushlstring(L, t->name.data(), t->name.size());
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, FieldsNext, 2);
    return 1;
}

// pb.typefmt: a field type's format letter, a letter's field type, "message" for the name of a
// loaded message type ('v' for an enum), '!' for anything else.
int Pb_TypeFmt(lua_State* L) {
    static const struct { const char* type; const char* fmt; } BY_TYPE[] = {
        {"varint", "v"}, {"64bit", "q"}, {"bytes", "s"}, {"gstart", "!"}, {"gend", "!"}, {"32bit", "d"},
        {"double", "F"}, {"float", "f"}, {"int64", "I"}, {"uint64", "U"}, {"int32", "i"}, {"fixed64", "X"},
        {"fixed32", "x"}, {"bool", "b"}, {"string", "t"}, {"group", "g"}, {"message", "S"},
        {"uint32", "u"}, {"enum", "v"}, {"sfixed32", "y"}, {"sfixed64", "Y"}, {"sint32", "j"}, {"sint64", "J"}};
    static const struct { const char* fmt; const char* type; } BY_LETTER[] = {
        {"F", "double"}, {"f", "float"}, {"I", "int64"}, {"U", "uint64"}, {"i", "int32"}, {"X", "fixed64"},
        {"x", "fixed32"}, {"b", "bool"}, {"t", "string"}, {"g", "group"}, {"S", "message"}, {"s", "bytes"},
        {"u", "uint32"}, {"v", "enum"}, {"y", "sfixed32"}, {"Y", "sfixed64"}, {"j", "sint32"}, {"J", "sint64"}};
    size_t len;
    const char* name = luaL_checklstring(L, 1, &len);
    for (const auto& f : BY_TYPE) {
        if (std::strcmp(f.type, name) == 0) {
            lua_pushstring(L, f.fmt);
            return 1;
        }
    }
    for (const auto& f : BY_LETTER) {
        if (std::strcmp(f.fmt, name) == 0) {
            lua_pushstring(L, f.type);
            return 1;
        }
    }
    Current c = Enter(L, 1);
    const PbType* t = c.S->schema.Find(std::string_view(name, len));
    lua_pushstring(L, !t ? "!" : t->isEnum ? "v" : "message");
    return 1;
}

int Pb_Enum(lua_State* L) {
    Current c = Enter(L, 2);
    const PbType* t = PbCheckType(L, c.S, 1);
    if (!t->isEnum) luaL_argerror(L, 1, "enum type expected");
    int32_t number;
    if (NumberArg(L, 2, number)) {
        auto it = t->nameByValue.find(number);
        if (it == t->nameByValue.end()) return 0;
        lua_pushlstring(L, it->second.data(), it->second.size());
        return 1;
    }
    auto it = t->valueByName.find(luaL_checkstring(L, 2));
    if (it == t->valueByName.end()) return 0;
    lua_pushinteger(L, it->second);
    return 1;
}

// The type named by argument arg, or a bad-argument error "type not found".
const PbType* CheckTypeFound(lua_State* L, PbState* S, int arg) {
    size_t len;
    const char* name = luaL_checklstring(L, arg, &len);
    const PbType* t = S->schema.Find(std::string_view(name, len));
    if (!t) luaL_argerror(L, arg, lua_pushfstring(L, "type not found: '%s'", name));
    return t;
}

// pb.defaults(type[, table]); "*map" and "*arr" (or "*array") name the metatables of decoded
// maps and arrays.
int Pb_Defaults(lua_State* L) {
    bool set = lua_gettop(L) >= 2;
    Current c = Enter(L, 2);
    const char* name = luaL_checkstring(L, 1);
    const char* special = std::strcmp(name, "*map") == 0 ? PB_MAP_META_KEY
                        : std::strcmp(name, "*arr") == 0 || std::strcmp(name, "*array") == 0 ? PB_ARRAY_META_KEY
                        : nullptr;
    const PbType* t = special ? nullptr : CheckTypeFound(L, c.S, 1);
    if (t && t->isEnum) luaL_argerror(L, 1, "message type expected");
    std::string key = t ? t->name : std::string(special);
    if (set && !lua_isnil(L, 2)) luaL_checktype(L, 2, LUA_TTABLE);
    if (!set && t) {
        PbPushDefaults(L, c.session, t);
        return 1;
    }
    PbPushEnv(L, c.session.contextIdx, PB_ENV_USERDEFS);
    int defs = lua_gettop(L);
    lua_pushlstring(L, key.data(), key.size());
    lua_rawget(L, defs);   // the previous table
    if (set) {
        lua_pushlstring(L, key.data(), key.size());
        lua_pushvalue(L, 2);
        lua_rawset(L, defs);
        if (!special) c.X->hasUserDefaults = true;
    }
    return 1;
}

int HookAccess(lua_State* L, const char* env) {
    bool set = lua_gettop(L) >= 2;
    Current c = Enter(L, 2);
    const PbType* t = CheckTypeFound(L, c.S, 1);
    if (set && !lua_isnil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
    PbPushEnv(L, c.session.StateIdx(), env);
    int hooks = lua_gettop(L);
    lua_pushlstring(L, t->name.data(), t->name.size());
    lua_rawget(L, hooks);
    if (set) {
        lua_pushlstring(L, t->name.data(), t->name.size());
        lua_pushvalue(L, 2);
        lua_rawset(L, hooks);
    }
    return 1;
}

int Pb_Hook(lua_State* L) { return HookAccess(L, PB_ENV_HOOKS); }
int Pb_EncodeHook(lua_State* L) { return HookAccess(L, PB_ENV_ENCHOOKS); }

int Pb_Option(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    Current c = Enter(L, 1);
    PbOptions& o = c.X->options;
    PbOptions before = o;
    std::string opt = name;
    if (opt == "enum_as_name") o.enumAsValue = false;
    else if (opt == "enum_as_value") o.enumAsValue = true;
    else if (opt == "int64_as_number") o.int64Mode = Int64Mode::Number;
    else if (opt == "int64_as_string") o.int64Mode = Int64Mode::String;
    else if (opt == "int64_as_hexstring") o.int64Mode = Int64Mode::HexString;
    else if (opt == "auto_default_values") o.defaultMode = PbDefaultMode::Auto;
    else if (opt == "no_default_values") o.defaultMode = PbDefaultMode::None;
    else if (opt == "use_default_values") o.defaultMode = PbDefaultMode::Use;
    else if (opt == "use_default_metatable") o.defaultMode = PbDefaultMode::Metatable;
    else if (opt == "enable_hooks") o.decodeHooks = true;
    else if (opt == "disable_hooks") o.decodeHooks = false;
    else if (opt == "enable_enchooks") o.encodeHooks = true;
    else if (opt == "disable_enchooks") o.encodeHooks = false;
    else if (opt == "encode_default_values") o.encodeDefaults = true;
    else if (opt == "no_encode_default_values") o.encodeDefaults = false;
    else if (opt == "decode_default_array") o.decodeDefaultArray = true;
    else if (opt == "no_decode_default_array") o.decodeDefaultArray = false;
    else if (opt == "decode_default_message") o.decodeDefaultMessage = true;
    else if (opt == "no_decode_default_message") o.decodeDefaultMessage = false;
    else if (opt == "encode_order") o.encodeOrder = true;
    else if (opt == "no_encode_order") o.encodeOrder = false;
    else luaL_argerror(L, 1, lua_pushfstring(L, "invalid option '%s'", name));
    if (o.enumAsValue != before.enumAsValue || o.int64Mode != before.int64Mode) ++c.X->optionsEpoch;
    lua_pushstring(L, name);
    return 1;
}

int Pb_State(lua_State* L) {
    if (lua_gettop(L) == 0) {
        PbPushCurrentState(L);
        return 1;
    }
    if (!lua_isnil(L, 1) && !PbToState(L, 1)) luaL_typerror(L, 1, "pb.State");
    PbPushCurrentStateOrNil(L);
    PbSetCurrentState(L, 1);
    return 1;
}

int Pb_ToHex(lua_State* L) {
    size_t len;
    const char* s = luaL_checklstring(L, 1, &len);
    lua_Integer n = static_cast<lua_Integer>(len);
    lua_Integer i = luaL_optinteger(L, 2, 1);
    lua_Integer j = luaL_optinteger(L, 3, -1);
    if (i < 0) i += n + 1;
    if (j < 0) j += n + 1;
    if (i < 1) i = 1;
    if (j > n) j = n;
    std::string hex = i > j ? std::string() : ToHex(std::string_view(s + i - 1, static_cast<size_t>(j - i + 1)));
    lua_pushlstring(L, hex.data(), hex.size());
    return 1;
}

int Pb_FromHex(lua_State* L) {
    size_t len;
    const char* s = luaL_checklstring(L, 1, &len);
    std::string out;
    int high = -1;
    for (size_t i = 0; i < len; ++i) {
        char ch = s[i];
        int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
              : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
        if (d < 0) continue;   // separators
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<char>(high * 16 + d));
            high = -1;
        }
    }
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

const luaL_Reg PB_FUNCTIONS[] = {
    {"clear", Pb_Clear},     {"load", Pb_Load},       {"loadfile", Pb_LoadFile},
    {"encode", Pb_Encode},   {"decode", Pb_Decode},   {"pack", Pb_Pack},
    {"unpack", Pb_Unpack},   {"types", Pb_Types},     {"type", Pb_Type},
    {"fields", Pb_Fields},   {"field", Pb_Field},     {"typefmt", Pb_TypeFmt},
    {"enum", Pb_Enum},       {"defaults", Pb_Defaults}, {"hook", Pb_Hook},
    {"encode_hook", Pb_EncodeHook}, {"option", Pb_Option}, {"state", Pb_State},
    {"tohex", Pb_ToHex},     {"fromhex", Pb_FromHex}, {nullptr, nullptr}};

}  // namespace

void PreloadPbModules(lua_State* L) {
    static const luaL_Reg OPENERS[] = {{"pb.io", luaopen_pb_io},         {"pb.conv", luaopen_pb_conv},
                                       {"pb.buffer", luaopen_pb_buffer}, {"pb.slice", luaopen_pb_slice},
                                       {"pb.unsafe", luaopen_pb_unsafe},
                                       {"pb", luaopen_pb},               {"protoc", luaopen_protoc}};
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    for (const auto& o : OPENERS) {
        lua_pushcfunction(L, o.func);
        lua_setfield(L, -2, o.name);
    }
    lua_pop(L, 2);
}

}  // namespace keel::luamods

extern "C" int luaopen_pb(lua_State* L) {
    keel::luamods::PbRegisterBufferMeta(L);
    keel::luamods::PbRegisterSliceMeta(L);
    lua_newtable(L);
    luaL_register(L, nullptr, keel::luamods::PB_FUNCTIONS);
    return 1;
}
