// pb.conv: conversions between Lua numbers and the integer forms protobuf puts on the wire.
#include <cstring>

#include <lua.hpp>

#include "platform/luamods/pb_bytes.h"
#include "platform/luamods/pb_module.h"
#include "platform/luamods/pb_wire.h"

namespace keel::luamods {

namespace {

// 64-bit results follow the int64 option, as decoded fields do.
void PushWide(lua_State* L, int64_t v, bool isUnsigned) {
    PushInt64(L, v, isUnsigned, PbCurrentInt64Mode(L));
}

int EncodeInt32(lua_State* L) {
    PushWide(L, static_cast<int64_t>(static_cast<int32_t>(CheckInt64(L, 1))), true);
    return 1;
}

int DecodeInt32(lua_State* L) {
    lua_pushnumber(L, static_cast<int32_t>(CheckInt64(L, 1)));
    return 1;
}

int EncodeUint32(lua_State* L) {
    lua_pushnumber(L, static_cast<uint32_t>(CheckInt64(L, 1)));
    return 1;
}

int EncodeSint32(lua_State* L) {
    lua_pushnumber(L, EncodeZigZag32(static_cast<int32_t>(CheckInt64(L, 1))));
    return 1;
}

int DecodeSint32(lua_State* L) {
    lua_pushnumber(L, DecodeZigZag32(static_cast<uint32_t>(CheckInt64(L, 1))));
    return 1;
}

int EncodeSint64(lua_State* L) {
    PushWide(L, static_cast<int64_t>(EncodeZigZag(CheckInt64(L, 1))), true);
    return 1;
}

int DecodeSint64(lua_State* L) {
    PushWide(L, DecodeZigZag(static_cast<uint64_t>(CheckInt64(L, 1))), false);
    return 1;
}

int EncodeFloat(lua_State* L) {
    float f = static_cast<float>(luaL_checknumber(L, 1));
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    lua_pushnumber(L, bits);
    return 1;
}

int DecodeFloat(lua_State* L) {
    uint32_t bits = static_cast<uint32_t>(CheckInt64(L, 1));
    float f;
    std::memcpy(&f, &bits, 4);
    lua_pushnumber(L, f);
    return 1;
}

int EncodeDouble(lua_State* L) {
    double d = luaL_checknumber(L, 1);
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    PushWide(L, static_cast<int64_t>(bits), true);
    return 1;
}

int DecodeDouble(lua_State* L) {
    uint64_t bits = static_cast<uint64_t>(CheckInt64(L, 1));
    double d;
    std::memcpy(&d, &bits, 8);
    lua_pushnumber(L, d);
    return 1;
}

const luaL_Reg CONV_FUNCTIONS[] = {
    {"encode_int32", EncodeInt32},   {"decode_int32", DecodeInt32},   {"encode_uint32", EncodeUint32},
    {"decode_uint32", EncodeUint32}, {"encode_sint32", EncodeSint32}, {"decode_sint32", DecodeSint32},
    {"encode_sint64", EncodeSint64}, {"decode_sint64", DecodeSint64}, {"encode_float", EncodeFloat},
    {"decode_float", DecodeFloat},   {"encode_double", EncodeDouble}, {"decode_double", DecodeDouble},
    {nullptr, nullptr}};

}  // namespace

}  // namespace keel::luamods

extern "C" int luaopen_pb_conv(lua_State* L) {
    lua_newtable(L);
    luaL_register(L, nullptr, keel::luamods::CONV_FUNCTIONS);
    return 1;
}
