#pragma once
// Protobuf wire-format primitives shared by the pb modules: varints, fixed-width values,
// zig-zag, tags, skipping of unknown values, and the Lua side of 64-bit integers.
//
//   std::string out; keel::luamods::WriteVarint(out, 300);      // out == "\xAC\x02"
//   keel::luamods::WireReader r{p, p + n}; uint64_t v; r.ReadVarint(v);
//
// Readers never read past their end and report failure by returning false.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct lua_State;

namespace keel::luamods {

enum WireType : int { WIRE_VARINT = 0, WIRE_FIXED64 = 1, WIRE_BYTES = 2, WIRE_GSTART = 3,
                      WIRE_GEND = 4, WIRE_FIXED32 = 5 };

inline uint64_t EncodeZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
inline int64_t DecodeZigZag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }
inline uint32_t EncodeZigZag32(int32_t v) { return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31); }
inline int32_t DecodeZigZag32(uint32_t v) { return static_cast<int32_t>(v >> 1) ^ -static_cast<int32_t>(v & 1); }

void WriteVarint(std::string& out, uint64_t v);
void WriteFixed32(std::string& out, uint32_t v);
void WriteFixed64(std::string& out, uint64_t v);
void WriteBytes(std::string& out, std::string_view bytes);   // length prefix + bytes
size_t VarintSize(uint64_t v);

struct WireReader {
    const char* begin;
    const char* pos;
    const char* end;

    WireReader(const char* b, const char* e) : begin(b), pos(b), end(e) {}
    size_t Offset() const { return static_cast<size_t>(pos - begin); }
    size_t Left() const { return static_cast<size_t>(end - pos); }
    bool ReadVarint(uint64_t& v);
    bool ReadFixed32(uint32_t& v);
    bool ReadFixed64(uint64_t& v);
    bool ReadBytes(std::string_view& v);   // length-delimited
    // Skips one value of the wire type; groups are skipped with their nested values.
    bool Skip(int wireType, int depth = 0);
};

// Hex dump used by pb.tohex and b:tohex: "0A 03 61 62 63".
std::string ToHex(std::string_view bytes);

// 64-bit integers seen from Lua. A number is truncated toward zero (NoIntRep outside the 64-bit
// range, or NaN); a string may be a number text or a '#'-prefixed decimal or hexadecimal value
// with signs before it ("#-12", "-#12", "#0xFF", "---1").
enum class IntParse { Ok, NotNumber, BadText, NoIntRep };
IntParse ParseInt64(lua_State* L, int idx, int64_t& out);
inline bool ToInt64(lua_State* L, int idx, int64_t& out) { return ParseInt64(L, idx, out) == IntParse::Ok; }
// ParseInt64 or a Lua error: "integer format error: '...'", "number has no integer
// representation", or a bad-argument error expecting number/string.
int64_t CheckInt64(lua_State* L, int idx);

// How 64-bit values are handed to Lua.
enum class Int64Mode { Number, String, HexString };
// A value outside the 32-bit ranges becomes a '#' string in the String and HexString modes; in
// the Number mode an unsigned value with the top bit set comes out as the signed number.
void PushInt64(lua_State* L, int64_t v, bool isUnsigned, Int64Mode mode);

}  // namespace keel::luamods
