// ByteBuffer from Lua, each figure beside its alternative measured in the same run:
//  - writing and reading a 20-field game message with ByteBuffer against the same fields packed
//    and unpacked by Lua functions built on string.char and string.byte (what a game would write
//    without the native buffer);
//  - struct.pack / struct.unpack of the same 20-field record against ByteBuffer.
// All three encoders produce the same bytes; the run stops when they do not. Times are per
// message, with LuaJIT's compiler on and off; the ratios are printed after the table.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/comparison.h"
#include "platform/engine/log.h"
#include "platform/luahost/luahost.h"
#include "platform/luamods/struct_module.h"
#include "shell/net/byte_buffer_lua.h"

namespace {

using namespace keel;

constexpr int MESSAGES_PER_LOOP = 100;

// The message: 4 bytes, 4 shorts, 6 ints, 2 longs, a float, a double and 2 texts.
constexpr const char SCRIPT[] = R"lua(
local char, byte, floor, frexp = string.char, string.byte, math.floor, math.frexp

-- Eight messages of different values, taken in turn so that no loop sees the same input twice
-- running (the compiler would hoist the work out of the loop).
messages = {}
for k = 0, 7 do
  messages[k + 1] = {7 + k, 200 - k, k, 255, 1001 + k, 65535 - k, 12, 4096 * k, -1 - k,
                     123456789 + k, k, -2147483648 + k, 77, 31337 * k, 1234567890123 + k, -42 - k,
                     1.5 + k, -1234.0625 * (k + 1), "player_name_0" .. k, "guild of the long road " .. k}
end

-- ByteBuffer ----------------------------------------------------------------------------------
local New = ByteBuffer.New
function bbWrite(m)
  local b = New()
  b:WriteByte(m[1]) b:WriteByte(m[2]) b:WriteByte(m[3]) b:WriteByte(m[4])
  b:WriteShort(m[5]) b:WriteShort(m[6]) b:WriteShort(m[7]) b:WriteShort(m[8])
  b:WriteInt(m[9]) b:WriteInt(m[10]) b:WriteInt(m[11]) b:WriteInt(m[12])
  b:WriteInt(m[13]) b:WriteInt(m[14])
  b:WriteLong(m[15]) b:WriteLong(m[16])
  b:WriteFloat(m[17]) b:WriteDouble(m[18])
  b:WriteString(m[19]) b:WriteString(m[20])
  return b:ToBytes()
end
function bbRead(s, o)
  local b = New(s)
  o[1] = b:ReadByte() o[2] = b:ReadByte() o[3] = b:ReadByte() o[4] = b:ReadByte()
  o[5] = b:ReadShort() o[6] = b:ReadShort() o[7] = b:ReadShort() o[8] = b:ReadShort()
  o[9] = b:ReadInt() o[10] = b:ReadInt() o[11] = b:ReadInt() o[12] = b:ReadInt()
  o[13] = b:ReadInt() o[14] = b:ReadInt()
  o[15] = b:ReadLong() o[16] = b:ReadLong()
  o[17] = b:ReadFloat() o[18] = b:ReadDouble()
  o[19] = b:ReadString() o[20] = b:ReadString()
  return o
end

-- Pure Lua: string.char / string.byte ---------------------------------------------------------
local function u8(v) return char(v % 256) end
local function u16(v) v = v % 65536 return char(v % 256, floor(v / 256)) end
local function i32(v)
  v = v % 4294967296
  return char(v % 256, floor(v / 256) % 256, floor(v / 65536) % 256, floor(v / 16777216))
end
local function i64(v) return i32(v % 4294967296) .. i32(floor(v / 4294967296)) end
local function f32(x)  -- big-endian binary32 of a finite value
  local sign = 0
  if x < 0 or 1 / x < 0 then sign, x = 128, -x end
  if x == 0 then return char(sign, 0, 0, 0) end
  local m, e = frexp(x)
  e = e + 126
  if e <= 0 then m, e = floor(m * 2 ^ (e + 23) + 0.5), 0
  else m = floor((m * 2 - 1) * 8388608 + 0.5) end
  return char(sign + floor(e / 2), (e % 2) * 128 + floor(m / 65536), floor(m / 256) % 256, m % 256)
end
local function f64(x)  -- big-endian binary64 of a finite, normal value
  local sign = 0
  if x < 0 or 1 / x < 0 then sign, x = 128, -x end
  if x == 0 then return char(sign, 0, 0, 0, 0, 0, 0, 0) end
  local m, e = frexp(x)
  e = e + 1022
  m = (m * 2 - 1) * 4503599627370496
  local hi, lo = floor(m / 4294967296), m % 4294967296
  return char(sign + floor(e / 16), (e % 16) * 16 + floor(hi / 65536), floor(hi / 256) % 256,
              hi % 256) .. i32(lo):reverse()
end
local function str(s) return u16(#s) .. s end

function luaWrite(m)
  return table.concat({u8(m[1]), u8(m[2]), u8(m[3]), u8(m[4]),
                       u16(m[5]), u16(m[6]), u16(m[7]), u16(m[8]),
                       i32(m[9]), i32(m[10]), i32(m[11]), i32(m[12]), i32(m[13]), i32(m[14]),
                       i64(m[15]), i64(m[16]), f32(m[17]), f64(m[18]), str(m[19]), str(m[20])})
end

local function ru16(s, p) local a, b = byte(s, p, p + 1) return a + b * 256 end
local function ru32(s, p)
  local a, b, c, d = byte(s, p, p + 3)
  return a + b * 256 + c * 65536 + d * 16777216
end
local function ri32(s, p)
  local v = ru32(s, p)
  return v >= 2147483648 and v - 4294967296 or v
end
local function ri64(s, p) return ri32(s, p + 4) * 4294967296 + ru32(s, p) end
local function rf32(s, p)
  local a, b, c, d = byte(s, p, p + 3)
  local sign = a >= 128 and -1 or 1
  local e = (a % 128) * 2 + floor(b / 128)
  local m = (b % 128) * 65536 + c * 256 + d
  if e == 0 then return sign * m * 2 ^ -149 end
  return sign * (1 + m / 8388608) * 2 ^ (e - 127)
end
local function rf64(s, p)
  local a, b, c, d = byte(s, p, p + 3)
  local sign = a >= 128 and -1 or 1
  local e = (a % 128) * 16 + floor(b / 16)
  local hi = (b % 16) * 65536 + c * 256 + d
  local w, x, y, z = byte(s, p + 4, p + 7)
  local m = hi * 4294967296 + ((w * 256 + x) * 256 + y) * 256 + z
  return sign * (1 + m / 4503599627370496) * 2 ^ (e - 1023)
end

function luaRead(s, o)
  o[1], o[2], o[3], o[4] = byte(s, 1, 4)
  o[5], o[6], o[7], o[8] = ru16(s, 5), ru16(s, 7), ru16(s, 9), ru16(s, 11)
  o[9], o[10], o[11], o[12] = ri32(s, 13), ri32(s, 17), ri32(s, 21), ri32(s, 25)
  o[13], o[14] = ri32(s, 29), ri32(s, 33)
  o[15], o[16] = ri64(s, 37), ri64(s, 45)
  o[17], o[18] = rf32(s, 53), rf64(s, 57)
  local p = 65
  local n = ru16(s, p)
  o[19] = s:sub(p + 2, p + 1 + n)
  p = p + 2 + n
  n = ru16(s, p)
  o[20] = s:sub(p + 2, p + 1 + n)
  return o
end

-- struct --------------------------------------------------------------------------------------
local pack, unpack = struct.pack, struct.unpack
local FORMAT = "<BBBBHHHHi4i4i4i4i4i4i8i8>f>d<Hc0Hc0"
function structPack(m)
  return pack(FORMAT, m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12],
              m[13], m[14], m[15], m[16], m[17], m[18], #m[19], m[19], #m[20], m[20])
end
function structUnpack(s, o)
  o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8], o[9], o[10], o[11], o[12], o[13], o[14],
    o[15], o[16], o[17], o[18], o[19], o[20] = unpack(FORMAT, s)
  return o
end

-- The three agree on every byte and every field, or the run stops.
wires = {}
function check()
  for k, msg in ipairs(messages) do
    local bytes = bbWrite(msg)
    assert(luaWrite(msg) == bytes, "string.char encoder differs from ByteBuffer")
    assert(structPack(msg) == bytes, "struct.pack differs from ByteBuffer")
    for _, read in ipairs({bbRead, luaRead, structUnpack}) do
      local o = read(bytes, {})
      for i = 1, 20 do assert(o[i] == msg[i], "field " .. i .. " read back differs") end
    end
    wires[k] = bytes
  end
end

local out = {}
local function writeLoop(write)
  return function(n) local m = messages for i = 1, n do write(m[i % 8 + 1]) end end
end
local function readLoop(read)
  return function(n) local w = wires for i = 1, n do read(w[i % 8 + 1], out) end end
end
loops = {
  ByteBufferWrite = writeLoop(bbWrite), ByteBufferRead = readLoop(bbRead),
  PureLuaWrite = writeLoop(luaWrite), PureLuaRead = readLoop(luaRead),
  StructPack = writeLoop(structPack), StructUnpack = readLoop(structUnpack),
}
)lua";

struct Host {
    luahost::LuaState lua;
    Host() {
        shell::RegisterByteBuffer(lua.L());
        luamods::luaopen_struct(lua.L());
        lua_pop(lua.L(), 1);
        lua.DoString(SCRIPT, "bytebuffer_lua_bench");
        lua.GetFunction("check")->Call();
    }
};

Host& TheHost() {
    static Host host;
    return host;
}

// interpreted: with LuaJIT's compiler off, as on devices that run scripts in the interpreter.
void RunLoop(benchmark::State& state, const std::string& loop, bool interpreted) {
    Host& h = TheHost();
    auto fn = h.lua.GetFunction("loops." + loop);
    if (interpreted) h.lua.DoString("jit.off() jit.flush()");
    for (auto _ : state) fn->Call(MESSAGES_PER_LOOP);
    if (interpreted) h.lua.DoString("jit.on()");
    state.SetItemsProcessed(state.iterations() * MESSAGES_PER_LOOP);
}

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetStderr(false);
    constexpr const char* LOOPS[] = {"ByteBufferWrite", "PureLuaWrite", "StructPack",
                                     "ByteBufferRead",  "PureLuaRead",  "StructUnpack"};
    for (bool interpreted : {false, true}) {
        for (const char* loop : LOOPS) {
            const std::string row = std::string(loop) + (interpreted ? "/interpreter" : "/jit");
            benchmark::RegisterBenchmark(row.c_str(), [name = std::string(loop), interpreted](
                                                          benchmark::State& s) {
                RunLoop(s, name, interpreted);
            });
        }
    }
    // Per 20-field message, ByteBuffer against each alternative, compiled and interpreted.
    constexpr const char* PAIRS[][3] = {
        {"write: ByteBuffer vs string.char", "ByteBufferWrite", "PureLuaWrite"},
        {"read:  ByteBuffer vs string.byte", "ByteBufferRead", "PureLuaRead"},
        {"write: ByteBuffer vs struct.pack", "ByteBufferWrite", "StructPack"},
        {"read:  ByteBuffer vs struct.unpack", "ByteBufferRead", "StructUnpack"}};
    std::vector<keel::bench::Comparison> comparisons;
    for (const std::string mode : {"/jit", "/interpreter"}) {
        for (const auto& [what, ours, other] : PAIRS)
            comparisons.push_back(
                {what + (" (" + mode.substr(1) + ")"), ours + mode, other + mode});
    }
    return keel::bench::RunAndCompare(argc, argv, comparisons);
}
