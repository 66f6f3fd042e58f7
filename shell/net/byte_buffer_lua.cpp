// Lua binding of ByteBuffer: the constructor, every write, read and housekeeping operation.
// Byte arrays and byte strings both travel as Lua strings; a failure of the buffer (a read past
// the end, the wrong mode, a closed buffer) is raised as a Lua error with the buffer's message.
#include "shell/net/byte_buffer_lua.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/luahost/luahost.h"
#include "shell/net/byte_buffer.h"

namespace keel::shell {
namespace {

using namespace keel::luahost;

// A Lua number as the integer type T: its integer part, wrapped to T's width (-1 is all ones,
// 65536 written as a short is 0); NaN and infinities give 0.
template <class T>
T CheckInteger(lua_State* L, int index) {
    constexpr double TWO_63 = 9223372036854775808.0;
    constexpr double TWO_64 = 18446744073709551616.0;
    const double d = std::trunc(Check<double>(L, index));
    if (!std::isfinite(d)) return 0;
    uint64_t bits = 0;
    if (std::fabs(d) < TWO_63) {
        bits = static_cast<uint64_t>(static_cast<int64_t>(d));
    } else {
        // d is a multiple of 2^11 here, so the remainder and its complement are exact.
        double r = std::fmod(d, TWO_64);
        if (r < 0) r += TWO_64;
        bits = static_cast<uint64_t>(r);
    }
    return static_cast<T>(bits);
}

ByteBuffer* Self(lua_State* L) { return CheckObject<ByteBuffer>(L, 1); }

// ByteBuffer.New([data]) -> buffer: write mode without data (or with nil), read mode over data.
int ByteBuffer_New(lua_State* L) {
    std::optional<Bytes> data;
    if (!lua_isnoneornil(L, 1)) data = Check<Bytes>(L, 1);
    return PushNew<ByteBuffer>(L, std::move(data));
}
constexpr Overload ByteBuffer_New_OVERLOADS[] = {{"string?", &ByteBuffer_New}};

// buffer:WriteByte(n), WriteShort(n), WriteInt(n), WriteLong(n): the number's integer part,
// wrapped to the width written.
int ByteBuffer_WriteByte(lua_State* L) {
    Self(L)->WriteByte(CheckInteger<uint8_t>(L, 2));
    return 0;
}
int ByteBuffer_WriteShort(lua_State* L) {
    Self(L)->WriteShort(CheckInteger<uint16_t>(L, 2));
    return 0;
}
int ByteBuffer_WriteInt(lua_State* L) {
    Self(L)->WriteInt(CheckInteger<int32_t>(L, 2));
    return 0;
}
int ByteBuffer_WriteLong(lua_State* L) {
    Self(L)->WriteLong(CheckInteger<int64_t>(L, 2));
    return 0;
}
// buffer:WriteBytes(bytes): the bytes as they are, no count.
int ByteBuffer_WriteBytes(lua_State* L) {
    std::string_view v = Check<std::string_view>(L, 2);
    Self(L)->WriteBytes({reinterpret_cast<const uint8_t*>(v.data()), v.size()});
    return 0;
}

constexpr Member METHODS[] = {
    KEEL_LUA_FUNCTION_OVERLOADS(ByteBuffer, New),
    KEEL_LUA_METHOD(ByteBuffer, WriteByte),
    KEEL_LUA_METHOD(ByteBuffer, WriteShort),
    KEEL_LUA_METHOD(ByteBuffer, WriteInt),
    KEEL_LUA_METHOD(ByteBuffer, WriteLong),
    BoundMethod<&ByteBuffer::WriteFloat>("WriteFloat"),  // buffer:WriteFloat(n)
    BoundMethod<&ByteBuffer::WriteDouble>("WriteDouble"),
    // buffer:WriteString(text): count, then UTF-8; nil is an argument error.
    BoundMethod<&ByteBuffer::WriteString>("WriteString"),
    KEEL_LUA_METHOD(ByteBuffer, WriteBytes),
    BoundMethod<&ByteBuffer::WriteBuffer>("WriteBuffer"),  // the bytes as they are, no count
    // buffer:ReadByte() ... ReadString() -> the value; ReadBytes(), ReadBuffer() -> the rest.
    BoundMethod<&ByteBuffer::ReadByte>("ReadByte"),
    BoundMethod<&ByteBuffer::ReadShort>("ReadShort"),
    BoundMethod<&ByteBuffer::ReadInt>("ReadInt"),
    BoundMethod<&ByteBuffer::ReadLong>("ReadLong"),
    BoundMethod<&ByteBuffer::ReadFloat>("ReadFloat"),
    BoundMethod<&ByteBuffer::ReadDouble>("ReadDouble"),
    BoundMethod<&ByteBuffer::ReadString>("ReadString"),
    BoundMethod<&ByteBuffer::ReadBytes>("ReadBytes"),
    BoundMethod<&ByteBuffer::ReadBuffer>("ReadBuffer"),
    // buffer:GetLength() -> number; ToBytes() -> bytes; Flush(); Close()
    BoundMethod<&ByteBuffer::GetLength>("GetLength"),
    BoundMethod<&ByteBuffer::ToBytes>("ToBytes"),
    BoundMethod<&ByteBuffer::Flush>("Flush"),
    BoundMethod<&ByteBuffer::Close>("Close"),
};

}  // namespace

void RegisterByteBuffer(lua_State* L) { RegisterClass<ByteBuffer>(L, "ByteBuffer", METHODS); }

}  // namespace keel::shell
