// Wire-format primitives and the Lua conversions of 64-bit integers.
#include "platform/luamods/pb_wire.h"

#include <cmath>
#include <cstring>

#include <lua.hpp>

namespace keel::luamods {

void WriteVarint(std::string& out, uint64_t v) {
    char buf[10];
    size_t n = 0;
    while (v >= 0x80) {
        buf[n++] = static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    buf[n++] = static_cast<char>(v);
    out.append(buf, n);
}

void WriteFixed32(std::string& out, uint32_t v) {
    char buf[4];
    for (int i = 0; i < 4; ++i) buf[i] = static_cast<char>(v >> (8 * i));
    out.append(buf, 4);
}

void WriteFixed64(std::string& out, uint64_t v) {
    char buf[8];
    for (int i = 0; i < 8; ++i) buf[i] = static_cast<char>(v >> (8 * i));
    out.append(buf, 8);
}

void WriteBytes(std::string& out, std::string_view bytes) {
    WriteVarint(out, bytes.size());
    out.append(bytes.data(), bytes.size());
}

size_t VarintSize(uint64_t v) {
    size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

bool WireReader::ReadVarint(uint64_t& v) {
    uint64_t result = 0;
    const char* p = pos;
    for (int shift = 0; shift < 70 && p < end; shift += 7) {
        uint8_t byte = static_cast<uint8_t>(*p++);
        if (shift == 63 && byte > 1) return false;   // more than 64 bits
        result |= static_cast<uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) {
            v = result;
            pos = p;
            return true;
        }
    }
    return false;
}

bool WireReader::ReadFixed32(uint32_t& v) {
    if (Left() < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(pos[i])) << (8 * i);
    pos += 4;
    return true;
}

bool WireReader::ReadFixed64(uint64_t& v) {
    if (Left() < 8) return false;
    v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(pos[i])) << (8 * i);
    pos += 8;
    return true;
}

bool WireReader::ReadBytes(std::string_view& v) {
    const char* start = pos;
    uint64_t len;
    if (!ReadVarint(len) || len > Left()) {
        pos = start;
        return false;
    }
    v = std::string_view(pos, static_cast<size_t>(len));
    pos += len;
    return true;
}

bool WireReader::Skip(int wireType, int depth) {
    uint64_t u64;
    uint32_t u32;
    std::string_view bytes;
    switch (wireType) {
    case WIRE_VARINT: return ReadVarint(u64);
    case WIRE_FIXED64: return ReadFixed64(u64);
    case WIRE_BYTES: return ReadBytes(bytes);
    case WIRE_FIXED32: return ReadFixed32(u32);
    case WIRE_GSTART:
        if (depth >= 100) return false;
        for (;;) {
            uint64_t tag;
            if (!ReadVarint(tag)) return false;
            if ((tag & 7) == WIRE_GEND) return true;
            if (!Skip(static_cast<int>(tag & 7), depth + 1)) return false;
        }
    default: return false;
    }
}

std::string ToHex(std::string_view bytes) {
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) out.push_back(' ');
        uint8_t b = static_cast<uint8_t>(bytes[i]);
        out.push_back(DIGITS[b >> 4]);
        out.push_back(DIGITS[b & 15]);
    }
    return out;
}

namespace {

// Integer text: any run of signs ('-' flips, '+' keeps) and at most one '#', then decimal or
// "0x" hexadecimal digits ("#12", "-#0x0C", "#-12", "---1").
bool ParseIntegerText(const char* s, size_t len, int64_t& out, bool& hashed) {
    size_t i = 0;
    bool neg = false;
    hashed = false;
    for (; i < len; ++i) {
        if (s[i] == '-') neg = !neg;
        else if (s[i] == '#' && !hashed) hashed = true;
        else if (s[i] != '+') break;
    }
    int base = 10;
    if (i + 1 < len && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= len) return false;
    uint64_t v = 0;
    for (; i < len; ++i) {
        int d;
        char c = s[i];
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    out = static_cast<int64_t>(neg ? (0 - v) : v);
    return true;
}

IntParse NumberToInt64(double d, int64_t& out) {
    if (std::isnan(d) || d >= 18446744073709551616.0 || d < -9223372036854775808.0) return IntParse::NoIntRep;
    if (d >= 9223372036854775808.0) out = static_cast<int64_t>(static_cast<uint64_t>(d));
    else out = static_cast<int64_t>(d);
    return IntParse::Ok;
}

}  // namespace

IntParse ParseInt64(lua_State* L, int idx, int64_t& out) {
    int type = lua_type(L, idx);
    if (type == LUA_TNUMBER) return NumberToInt64(lua_tonumber(L, idx), out);
    if (type != LUA_TSTRING) return IntParse::NotNumber;
    size_t len;
    const char* s = lua_tolstring(L, idx, &len);
    bool hashed;
    if (ParseIntegerText(s, len, out, hashed)) return IntParse::Ok;
    if (hashed || !lua_isnumber(L, idx)) return IntParse::BadText;
    return NumberToInt64(lua_tonumber(L, idx), out);
}

int64_t CheckInt64(lua_State* L, int idx) {
    int64_t v = 0;
    switch (ParseInt64(L, idx, v)) {
    case IntParse::Ok: break;
    case IntParse::BadText: luaL_error(L, "integer format error: '%s'", lua_tostring(L, idx)); break;
    case IntParse::NoIntRep: luaL_error(L, "number has no integer representation"); break;
    case IntParse::NotNumber: luaL_typerror(L, idx, "number/string"); break;
    }
    return v;
}

void PushInt64(lua_State* L, int64_t v, bool isUnsigned, Int64Mode mode) {
    bool small = isUnsigned ? static_cast<uint64_t>(v) <= 0xFFFFFFFFull
                            : (v >= INT32_MIN && v <= static_cast<int64_t>(0xFFFFFFFFll));
    if (mode == Int64Mode::Number || small) {
        lua_pushnumber(L, static_cast<lua_Number>(v));   // unsigned with the top bit set: as signed
        return;
    }
    char buf[32];
    bool neg = !isUnsigned && v < 0;
    uint64_t mag = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    if (mode == Int64Mode::String)
        snprintf(buf, sizeof buf, "#%s%llu", neg ? "-" : "", static_cast<unsigned long long>(mag));
    else
        snprintf(buf, sizeof buf, "#%s0x%llX", neg ? "-" : "", static_cast<unsigned long long>(mag));
    lua_pushstring(L, buf);
}

}  // namespace keel::luamods
