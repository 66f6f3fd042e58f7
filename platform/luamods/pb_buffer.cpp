// pb.buffer: a byte buffer that scripts append wire-format values to, driven by format letters.
#include <cstring>
#include <new>
#include <vector>

#include <lua.hpp>

#include "platform/luamods/pb_bytes.h"
#include "platform/luamods/pb_module.h"
#include "platform/luamods/pb_wire.h"

namespace keel::luamods {

namespace {

PbBuffer* CheckBuffer(lua_State* L, int idx) {
    return static_cast<PbBuffer*>(luaL_checkudata(L, idx, PB_BUFFER_META));
}

// Appends the bytes of every argument from `from` on: strings, buffers, slices or numbers.
void AppendArgs(lua_State* L, std::string& out, int from) {
    int top = lua_gettop(L);
    for (int i = from; i <= top; ++i) {
        std::string_view bytes;
        if (PbToBytes(L, i, bytes)) {
            out.append(bytes.data(), bytes.size());
        } else {
            size_t len;
            const char* s = luaL_checklstring(L, i, &len);
            out.append(s, len);
        }
    }
}

// 1-based inclusive range [i, j] of a length-n sequence, negatives counting from the end.
void Range(lua_State* L, int iArg, int jArg, size_t n, size_t& begin, size_t& end) {
    lua_Integer len = static_cast<lua_Integer>(n);
    lua_Integer i = luaL_optinteger(L, iArg, 1);
    lua_Integer j = luaL_optinteger(L, jArg, -1);
    if (i < 0) i += len + 1;
    if (j < 0) j += len + 1;
    if (i < 1) i = 1;
    if (j > len) j = len;
    if (i > j) {
        begin = end = 0;
        return;
    }
    begin = static_cast<size_t>(i - 1);
    end = static_cast<size_t>(j);
}

int Buffer_New(lua_State* L) {
    std::string data;
    AppendArgs(L, data, 1);
    PbNewBuffer(L)->data.swap(data);
    return 1;
}

int Buffer_Delete(lua_State* L) {
    PbBuffer* b = CheckBuffer(L, 1);
    std::string().swap(b->data);
    return 0;
}

int Buffer_Gc(lua_State* L) {
    CheckBuffer(L, 1)->~PbBuffer();
    return 0;
}

int Buffer_ToString(lua_State* L) {
    lua_pushfstring(L, "pb.Buffer: %p", CheckBuffer(L, 1));
    return 1;
}

int Buffer_Len(lua_State* L) {
    lua_pushinteger(L, static_cast<lua_Integer>(CheckBuffer(L, 1)->data.size()));
    return 1;
}

int Buffer_Reset(lua_State* L) {
    PbBuffer* b = CheckBuffer(L, 1);
    std::string fresh;
    AppendArgs(L, fresh, 2);
    b->data.swap(fresh);
    lua_settop(L, 1);
    return 1;
}

// [i, j] of the bytes of argument 1: a buffer (b:tohex), or a string or slice (buffer.tohex).
std::string_view RangeArg(lua_State* L) {
    std::string_view bytes;
    if (!PbToBytes(L, 1, bytes)) luaL_typerror(L, 1, "string/buffer/slice");
    size_t begin, end;
    Range(L, 2, 3, bytes.size(), begin, end);
    return bytes.substr(begin, end - begin);
}

int Buffer_ToHex(lua_State* L) {
    std::string hex = ToHex(RangeArg(L));
    lua_pushlstring(L, hex.data(), hex.size());
    return 1;
}

int Buffer_Result(lua_State* L) {
    std::string_view bytes = RangeArg(L);
    lua_pushlstring(L, bytes.data(), bytes.size());
    return 1;
}

// b:pack(fmt, ...) appends and returns b; buffer.pack(fmt, ...) returns the packed bytes.
int Buffer_Pack(lua_State* L) {
    if (PbBuffer* b = PbTestBuffer(L, 1)) {
        const char* fmt = luaL_checkstring(L, 2);
        PbPackFormat(L, b->data, fmt, 3);
        lua_settop(L, 1);
        return 1;
    }
    const char* fmt = luaL_checkstring(L, 1);
    std::string out;
    PbPackFormat(L, out, fmt, 2);
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

// Integer format letters that name a field type, for error messages.
const char* TypeOfLetter(char ch) {
    switch (ch) {
    case 'i': return "int32";
    case 'j': return "sint32";
    case 'u': return "uint32";
    case 'x': return "fixed32";
    case 'y': return "sfixed32";
    case 'I': return "int64";
    case 'J': return "sint64";
    case 'U': return "uint64";
    case 'X': return "fixed64";
    case 'Y': return "sfixed64";
    default: return nullptr;
    }
}

// The integer argument of format letter ch.
int64_t LetterInt(lua_State* L, int arg, char ch) {
    const char* type = TypeOfLetter(ch);
    if (!type) return CheckInt64(L, arg);
    int64_t v = 0;
    switch (ParseInt64(L, arg, v)) {
    case IntParse::Ok: break;
    case IntParse::NoIntRep: luaL_error(L, "number has no integer representation"); break;
    default:
        luaL_argerror(L, arg, lua_pushfstring(L, "number/'#number' expected for type '%s', got %s", type,
                                              luaL_typename(L, arg)));
    }
    return v;
}

const luaL_Reg BUFFER_METHODS[] = {
    {"new", Buffer_New},       {"delete", Buffer_Delete}, {"reset", Buffer_Reset}, {"tohex", Buffer_ToHex},
    {"result", Buffer_Result}, {"pack", Buffer_Pack},     {nullptr, nullptr}};

}  // namespace

PbBuffer* PbTestBuffer(lua_State* L, int idx) {
    return static_cast<PbBuffer*>(PbTestUserdata(L, idx, PB_BUFFER_META));
}

void PbRegisterBufferMeta(lua_State* L) {
    PbRegisterMeta(L, PB_BUFFER_META, Buffer_Gc, Buffer_ToString, Buffer_Len, BUFFER_METHODS);
}

PbBuffer* PbNewBuffer(lua_State* L) {
    PbRegisterBufferMeta(L);
    auto* b = new (lua_newuserdata(L, sizeof(PbBuffer))) PbBuffer();
    luaL_getmetatable(L, PB_BUFFER_META);
    lua_setmetatable(L, -2);
    return b;
}

int PbPackFormat(lua_State* L, std::string& out, const char* fmt, int arg) {
    std::vector<size_t> marks;   // open '(' placeholders
    for (const char* p = fmt; *p; ++p) {
        char ch = *p;
        switch (ch) {
        case ' ': case '\t': case '\n': continue;
        case '(':
            marks.push_back(out.size());
            out.push_back('\0');
            continue;
        case ')': {
            if (marks.empty()) luaL_error(L, "unexpected ')' in format '%s'", fmt);
            size_t mark = marks.back();
            marks.pop_back();
            size_t len = out.size() - mark - 1;
            std::string prefix;
            WriteVarint(prefix, len);
            out.replace(mark, 1, prefix);
            continue;
        }
        case '#': {   // the length of what follows the first `off` bytes, put in front of it
            lua_Integer off = luaL_checkinteger(L, arg++);
            if (off < 0 || static_cast<size_t>(off) > out.size()) luaL_error(L, "encode bytes failed");
            std::string prefix;
            WriteVarint(prefix, out.size() - static_cast<size_t>(off));
            out.insert(static_cast<size_t>(off), prefix);
            continue;
        }
        case 's': case 't': case 'S': case 'c': {
            std::string_view bytes;
            if (!PbToBytes(L, arg, bytes)) {
                size_t len;
                const char* s = luaL_checklstring(L, arg, &len);
                bytes = std::string_view(s, len);
            }
            ++arg;
            if (ch == 'c') out.append(bytes.data(), bytes.size());
            else WriteBytes(out, bytes);
            continue;
        }
        case 'b':
            luaL_checkany(L, arg);
            WriteVarint(out, lua_toboolean(L, arg++) ? 1 : 0);
            continue;
        case 'f': case 'F': {
            double d = luaL_checknumber(L, arg++);
            if (ch == 'F') {
                uint64_t bits;
                std::memcpy(&bits, &d, 8);
                WriteFixed64(out, bits);
            } else {
                float f = static_cast<float>(d);
                uint32_t bits;
                std::memcpy(&bits, &f, 4);
                WriteFixed32(out, bits);
            }
            continue;
        }
        default: break;
        }
        if (!std::strchr("vdqijuxyIJUXY", ch)) luaL_error(L, "invalid formater: '%c'", ch);
        int64_t v = LetterInt(L, arg++, ch);
        switch (ch) {
        case 'v': case 'I': case 'U': WriteVarint(out, static_cast<uint64_t>(v)); break;
        case 'i': WriteVarint(out, static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(v)))); break;
        case 'u': WriteVarint(out, static_cast<uint32_t>(v)); break;
        case 'j': WriteVarint(out, EncodeZigZag32(static_cast<int32_t>(v))); break;
        case 'J': WriteVarint(out, EncodeZigZag(v)); break;
        case 'd': case 'x': case 'y': WriteFixed32(out, static_cast<uint32_t>(v)); break;
        default: WriteFixed64(out, static_cast<uint64_t>(v)); break;   // q X Y
        }
    }
    if (!marks.empty()) luaL_error(L, "unmatch '(' in format '%s'", fmt);
    return arg;
}

}  // namespace keel::luamods

using namespace keel::luamods;

extern "C" int luaopen_pb_buffer(lua_State* L) {
    PbRegisterBufferMeta(L);
    PbRegisterSliceMeta(L);
    PbPushModuleOf(L, PB_BUFFER_META);
    return 1;
}
