// pb.slice: a read cursor over wire-format bytes with a stack of nested views.
#include <cstring>
#include <new>

#include <lua.hpp>

#include "platform/luamods/pb_bytes.h"
#include "platform/luamods/pb_module.h"
#include "platform/luamods/pb_state.h"
#include "platform/luamods/pb_wire.h"

namespace keel::luamods {

namespace {

PbSlice* CheckSlice(lua_State* L, int idx) {
    return static_cast<PbSlice*>(luaL_checkudata(L, idx, PB_SLICE_META));
}

// Sets s to the bytes at argument `arg` (string, slice or buffer), viewing [i, j] of them.
void InitSlice(lua_State* L, PbSlice& s, int arg) {
    std::string data;
    if (!lua_isnoneornil(L, arg)) {
        std::string_view bytes;
        if (!PbToBytes(L, arg, bytes)) {
            size_t len;
            const char* p = luaL_checklstring(L, arg, &len);
            bytes = std::string_view(p, len);
        }
        data.assign(bytes.data(), bytes.size());
    }
    lua_Integer len = static_cast<lua_Integer>(data.size());
    lua_Integer i = luaL_optinteger(L, arg + 1, 1);
    lua_Integer j = luaL_optinteger(L, arg + 2, -1);
    if (i < 0) i += len + 1;
    if (j < 0) j += len + 1;
    if (i < 1) i = 1;
    if (j > len) j = len;
    if (i > j + 1) i = j + 1;
    s.data.swap(data);
    s.levels.assign(1, PbSliceView{static_cast<size_t>(i - 1), static_cast<size_t>(i - 1), static_cast<size_t>(j)});
}

PbSlice* PushEmptySlice(lua_State* L) {
    auto* s = new (lua_newuserdata(L, sizeof(PbSlice))) PbSlice();
    s->levels.assign(1, PbSliceView{0, 0, 0});
    luaL_getmetatable(L, PB_SLICE_META);
    lua_setmetatable(L, -2);
    return s;
}

int Slice_New(lua_State* L) {
    lua_settop(L, 3);
    InitSlice(L, *PushEmptySlice(L), 1);
    return 1;
}

int Slice_Gc(lua_State* L) {
    CheckSlice(L, 1)->~PbSlice();
    return 0;
}

int Slice_Delete(lua_State* L) {
    PbSlice* s = CheckSlice(L, 1);
    std::string().swap(s->data);
    s->levels.assign(1, PbSliceView{0, 0, 0});
    return 0;
}

int Slice_Reset(lua_State* L) {
    lua_settop(L, 4);
    InitSlice(L, *CheckSlice(L, 1), 2);
    lua_settop(L, 1);
    return 1;
}

int Slice_ToString(lua_State* L) {
    lua_pushfstring(L, "pb.Slice: %p", CheckSlice(L, 1));
    return 1;
}

int Slice_Len(lua_State* L) {
    const PbSliceView& v = CheckSlice(L, 1)->levels.back();
    lua_pushinteger(L, static_cast<lua_Integer>(v.end - v.pos));
    return 1;
}

// [i, j] of what is left of the current view.
std::string_view Remaining(lua_State* L) {
    PbSlice* s = CheckSlice(L, 1);
    const PbSliceView& v = s->levels.back();
    lua_Integer len = static_cast<lua_Integer>(v.end - v.pos);
    lua_Integer i = luaL_optinteger(L, 2, 1);
    lua_Integer j = luaL_optinteger(L, 3, -1);
    if (i < 0) i += len + 1;
    if (j < 0) j += len + 1;
    if (i < 1) i = 1;
    if (j > len) j = len;
    if (i > j) return {};
    return std::string_view(s->data.data() + v.pos + static_cast<size_t>(i - 1), static_cast<size_t>(j - i + 1));
}

int Slice_Result(lua_State* L) {
    std::string_view bytes = Remaining(L);
    lua_pushlstring(L, bytes.data(), bytes.size());
    return 1;
}

int Slice_ToHex(lua_State* L) {
    std::string hex = ToHex(Remaining(L));
    lua_pushlstring(L, hex.data(), hex.size());
    return 1;
}

int Slice_Level(lua_State* L) {
    PbSlice* s = CheckSlice(L, 1);
    lua_Integer count = static_cast<lua_Integer>(s->levels.size());
    if (lua_isnoneornil(L, 2)) {
        lua_pushinteger(L, count);
        return 1;
    }
    lua_Integer n = luaL_checkinteger(L, 2);
    if (n < 0) n += count + 1;
    if (n < 1 || n > count) return 0;
    const PbSliceView& v = s->levels[static_cast<size_t>(n - 1)];
    lua_pushinteger(L, static_cast<lua_Integer>(v.pos + 1));
    lua_pushinteger(L, static_cast<lua_Integer>(v.start + 1));
    lua_pushinteger(L, static_cast<lua_Integer>(v.end));
    return 3;
}

int Slice_Enter(lua_State* L) {
    PbSlice* s = CheckSlice(L, 1);
    PbSliceView& v = s->levels.back();
    if (lua_isnoneornil(L, 2)) {
        WireReader r(s->data.data() + v.pos, s->data.data() + v.end);
        std::string_view bytes;
        if (!r.ReadBytes(bytes))
            luaL_error(L, "bytes wireformat expected at offset %d", static_cast<int>(v.pos - v.start + 1));
        size_t start = static_cast<size_t>(bytes.data() - s->data.data());
        v.pos = start + bytes.size();
        s->levels.push_back(PbSliceView{start, start, start + bytes.size()});
    } else {
        lua_Integer len = static_cast<lua_Integer>(v.end - v.start);
        lua_Integer i = luaL_checkinteger(L, 2);
        lua_Integer j = luaL_optinteger(L, 3, -1);
        if (i < 0) i += len + 1;
        if (j < 0) j += len + 1;
        if (i < 1) i = 1;
        if (j > len) j = len;
        if (i > j + 1) i = j + 1;
        size_t start = v.start + static_cast<size_t>(i - 1);
        s->levels.push_back(PbSliceView{start, start, v.start + static_cast<size_t>(j)});
    }
    lua_settop(L, 1);
    return 1;
}

// s:leave([n]): back n levels (not below the first); n above the level count is an error.
int Slice_Leave(lua_State* L) {
    PbSlice* s = CheckSlice(L, 1);
    lua_Integer n = luaL_optinteger(L, 2, 1);
    if (n > static_cast<lua_Integer>(s->levels.size()))
        luaL_error(L, "level (%d) exceed max level %d", static_cast<int>(n), static_cast<int>(s->levels.size()));
    while (n-- > 0 && s->levels.size() > 1) s->levels.pop_back();
    lua_settop(L, 1);
    lua_pushinteger(L, static_cast<lua_Integer>(s->levels.size()));
    return 2;
}

// s:unpack(fmt, ...) reads from the slice; slice.unpack(data, fmt, ...) from a string or buffer.
int Slice_Unpack(lua_State* L) {
    PbSlice* s = PbTestSlice(L, 1);
    if (!s) {
        std::string_view bytes;
        if (!PbToBytes(L, 1, bytes)) luaL_typerror(L, 1, "string/buffer/slice");
        s = PbNewSlice(L, bytes);
        lua_replace(L, 1);
    }
    return PbUnpackFormat(L, *s, luaL_checkstring(L, 2), 3);
}

const luaL_Reg SLICE_METHODS[] = {
    {"new", Slice_New},     {"delete", Slice_Delete}, {"reset", Slice_Reset},   {"result", Slice_Result},
    {"tohex", Slice_ToHex}, {"level", Slice_Level},   {"enter", Slice_Enter},   {"leave", Slice_Leave},
    {"unpack", Slice_Unpack}, {nullptr, nullptr}};

}  // namespace

Int64Mode PbCurrentInt64Mode(lua_State* L) {
    PbContext* X = PbPushContext(L);
    lua_pop(L, 1);   // the registry keeps the context alive
    return X->options.int64Mode;
}

PbSlice* PbNewSlice(lua_State* L, std::string_view bytes) {
    PbSlice* s = PushEmptySlice(L);
    s->data.assign(bytes.data(), bytes.size());
    s->levels.back().end = s->data.size();
    return s;
}

PbSlice* PbTestSlice(lua_State* L, int idx) {
    return static_cast<PbSlice*>(PbTestUserdata(L, idx, PB_SLICE_META));
}

bool PbToBytes(lua_State* L, int idx, std::string_view& out) {
    if (lua_type(L, idx) == LUA_TSTRING) {
        size_t len;
        const char* s = lua_tolstring(L, idx, &len);
        out = std::string_view(s, len);
        return true;
    }
    if (PbBuffer* b = PbTestBuffer(L, idx)) {
        out = b->data;
        return true;
    }
    if (PbSlice* s = PbTestSlice(L, idx)) {
        const PbSliceView& v = s->levels.back();
        out = std::string_view(s->data.data() + v.pos, v.end - v.pos);
        return true;
    }
    return false;
}

void PbRegisterSliceMeta(lua_State* L) {
    PbRegisterMeta(L, PB_SLICE_META, Slice_Gc, Slice_ToString, Slice_Len, SLICE_METHODS);
}

int PbUnpackFormat(lua_State* L, PbSlice& s, const char* fmt, int arg) {
    Int64Mode mode = PbCurrentInt64Mode(L);
    int pushed = 0;
    for (const char* p = fmt; *p; ++p) {
        PbSliceView& v = s.levels.back();
        WireReader r(s.data.data() + v.start, s.data.data() + v.end);
        r.pos = s.data.data() + v.pos;
        char ch = *p;
        luaL_checkstack(L, 4, "too many values to unpack");
        uint64_t u64 = 0;
        uint32_t u32 = 0;
        bool ok = true;
        const char* what = "varint";
        if (!r.Left() && std::strchr("stScvbijuIJUdxyfqXYF", ch)) {
            lua_pushnil(L);
            return pushed + 1;
        }
        switch (ch) {
        case ' ': case '\t': case '\n': continue;
        case '@':
            lua_pushinteger(L, static_cast<lua_Integer>(v.pos - v.start + 1));
            ++pushed;
            continue;
        case '*': case '+': {
            lua_Integer n = luaL_checkinteger(L, arg++);
            lua_Integer target = ch == '*' ? n : static_cast<lua_Integer>(v.pos - v.start + 1) + n;
            if (target < 1 || target > static_cast<lua_Integer>(v.end - v.start + 1))
                luaL_argerror(L, arg - 1, "cursor out of range");
            v.pos = v.start + static_cast<size_t>(target - 1);
            continue;
        }
        case 's': case 't': case 'S': {
            std::string_view bytes;
            what = "bytes";
            if (!(ok = r.ReadBytes(bytes))) break;
            lua_pushlstring(L, bytes.data(), bytes.size());
            break;
        }
        case 'c': {
            lua_Integer n = luaL_checkinteger(L, arg++);
            what = "sub string";
            if (!(ok = n >= 0 && static_cast<uint64_t>(n) <= r.Left())) break;
            lua_pushlstring(L, r.pos, static_cast<size_t>(n));
            r.pos += n;
            break;
        }
        case 'v': case 'b': case 'i': case 'j': case 'u': case 'I': case 'J': case 'U':
            if (!(ok = r.ReadVarint(u64))) break;
            switch (ch) {
            case 'v': case 'I': PushInt64(L, static_cast<int64_t>(u64), false, mode); break;
            case 'U': PushInt64(L, static_cast<int64_t>(u64), true, mode); break;
            case 'J': PushInt64(L, DecodeZigZag(u64), false, mode); break;
            case 'b': lua_pushboolean(L, u64 != 0); break;
            case 'i': lua_pushnumber(L, static_cast<int32_t>(u64)); break;
            case 'u': lua_pushnumber(L, static_cast<uint32_t>(u64)); break;
            default: lua_pushnumber(L, DecodeZigZag32(static_cast<uint32_t>(u64))); break;   // j
            }
            break;
        case 'd': case 'x': case 'y': case 'f':
            what = "fixed32";
            if (!(ok = r.ReadFixed32(u32))) break;
            if (ch == 'f') {
                float f;
                std::memcpy(&f, &u32, 4);
                lua_pushnumber(L, f);
            } else if (ch == 'y') {
                lua_pushnumber(L, static_cast<int32_t>(u32));
            } else {
                lua_pushnumber(L, u32);
            }
            break;
        case 'q': case 'X': case 'Y': case 'F':
            what = "fixed64";
            if (!(ok = r.ReadFixed64(u64))) break;
            if (ch == 'F') {
                double d;
                std::memcpy(&d, &u64, 8);
                lua_pushnumber(L, d);
            } else {
                PushInt64(L, static_cast<int64_t>(u64), ch == 'X', mode);
            }
            break;
        default: luaL_error(L, "invalid formater: '%c'", ch);
        }
        if (!ok)
            luaL_error(L, "invalid %s%s at offset %d", what, ch == 'c' ? "" : " value", static_cast<int>(v.pos - v.start + 1));
        v.pos = static_cast<size_t>(r.pos - s.data.data());
        ++pushed;
    }
    return pushed;
}

}  // namespace keel::luamods

using namespace keel::luamods;

extern "C" int luaopen_pb_slice(lua_State* L) {
    PbRegisterBufferMeta(L);
    PbRegisterSliceMeta(L);
    PbPushModuleOf(L, PB_SLICE_META);
    return 1;
}
