// The host's own Lua code: value types (Engine.Vec2, Vec3, Quat, Color, Rect) and the
// per-frame events (UpdateBeat, LateUpdateBeat, FixedUpdateBeat).
extern "C" {
#include <lauxlib.h>
}

#include <stdexcept>

#include "platform/luahost/host_internal.h"

namespace keel::luahost::detail {
namespace {

constexpr const char BASE_SCRIPT[] = R"lua(
local registry, report, errorText = ...
local setmetatable, rawget, type, xpcall = setmetatable, rawget, type, xpcall
local sqrt, format = math.sqrt, string.format
Engine = Engine or {}

-- A value type: a table of number fields with a shared metatable, registered for C++ pushes.
local function valueType(name)
  local T = {}
  T.__index = T
  T.__name = "Engine." .. name
  registry["keel." .. name] = T
  Engine[name] = T
  return T
end

local Vec2 = valueType("Vec2")
function Vec2.New(x, y) return setmetatable({x = x or 0, y = y or 0}, Vec2) end
function Vec2.__add(a, b) return Vec2.New(a.x + b.x, a.y + b.y) end
function Vec2.__sub(a, b) return Vec2.New(a.x - b.x, a.y - b.y) end
function Vec2.__mul(a, b)
  if type(a) == "number" then a, b = b, a end
  return Vec2.New(a.x * b, a.y * b)
end
function Vec2.__unm(a) return Vec2.New(-a.x, -a.y) end
function Vec2.__eq(a, b) return a.x == b.x and a.y == b.y end
function Vec2.__tostring(a) return format("(%.2f, %.2f)", a.x, a.y) end
function Vec2.Magnitude(a) return sqrt(a.x * a.x + a.y * a.y) end

local Vec3 = valueType("Vec3")
function Vec3.New(x, y, z) return setmetatable({x = x or 0, y = y or 0, z = z or 0}, Vec3) end
function Vec3.__add(a, b) return Vec3.New(a.x + b.x, a.y + b.y, a.z + b.z) end
function Vec3.__sub(a, b) return Vec3.New(a.x - b.x, a.y - b.y, a.z - b.z) end
function Vec3.__mul(a, b)
  if type(a) == "number" then a, b = b, a end
  return Vec3.New(a.x * b, a.y * b, a.z * b)
end
function Vec3.__unm(a) return Vec3.New(-a.x, -a.y, -a.z) end
function Vec3.__eq(a, b) return a.x == b.x and a.y == b.y and a.z == b.z end
function Vec3.__tostring(a) return format("(%.2f, %.2f, %.2f)", a.x, a.y, a.z) end
function Vec3.Magnitude(a) return sqrt(a.x * a.x + a.y * a.y + a.z * a.z) end
function Vec3.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z end

local Quat = valueType("Quat")
function Quat.New(x, y, z, w) return setmetatable({x = x or 0, y = y or 0, z = z or 0, w = w or 1}, Quat) end
function Quat.Identity() return Quat.New(0, 0, 0, 1) end
function Quat.__mul(a, b)
  return Quat.New(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                  a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                  a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                  a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z)
end
function Quat.__eq(a, b) return a.x == b.x and a.y == b.y and a.z == b.z and a.w == b.w end
function Quat.__tostring(a) return format("(%.3f, %.3f, %.3f, %.3f)", a.x, a.y, a.z, a.w) end

local Color = valueType("Color")
function Color.New(r, g, b, a) return setmetatable({r = r or 1, g = g or 1, b = b or 1, a = a or 1}, Color) end
function Color.__mul(c, s)
  if type(c) == "number" then c, s = s, c end
  return Color.New(c.r * s, c.g * s, c.b * s, c.a * s)
end
function Color.__eq(p, q) return p.r == q.r and p.g == q.g and p.b == q.b and p.a == q.a end
function Color.__tostring(c) return format("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a) end

local Rect = valueType("Rect")
function Rect.New(x, y, w, h) return setmetatable({x = x or 0, y = y or 0, width = w or 0, height = h or 0}, Rect) end
function Rect.__eq(a, b) return a.x == b.x and a.y == b.y and a.width == b.width and a.height == b.height end
function Rect.__tostring(r) return format("(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", r.x, r.y, r.width, r.height) end

-- Per-frame events. Handlers run in the order added; one added while the event fires runs from
-- the next firing on; an error in a handler is logged and the others still run.
local Event = {}
Event.__index = Event

local function newEvent(name)
  return setmetatable({name = name, handlers = {}, firing = 0, dirty = false}, Event)
end

function Event:Add(fn, obj)
  if type(fn) ~= "function" then error("bad argument #1 to 'Add' (function expected, got " .. type(fn) .. ")", 2) end
  self.handlers[#self.handlers + 1] = {fn = fn, obj = obj}
end

function Event:Remove(fn, obj)
  for _, h in ipairs(self.handlers) do
    if h.fn == fn and h.obj == obj and not h.removed then
      h.removed = true
      self.dirty = true
      return true
    end
  end
  return false
end

function Event:Count()
  local n = 0
  for _, h in ipairs(self.handlers) do if not h.removed then n = n + 1 end end
  return n
end

local function onError(message)
  return {message = errorText(message), traceback = debug.traceback("", 2):sub(2)}
end

function Event:Fire(...)
  local handlers = self.handlers
  self.firing = self.firing + 1
  for i = 1, #handlers do
    local h = handlers[i]
    if not h.removed then
      local ok, e
      if h.obj ~= nil then ok, e = xpcall(h.fn, onError, h.obj, ...) else ok, e = xpcall(h.fn, onError, ...) end
      if not ok then
        if type(e) == "table" then report(e.message, e.traceback) else report("(error object is not a string)", "") end
      end
    end
  end
  self.firing = self.firing - 1
  if self.dirty and self.firing == 0 then
    local kept = {}
    for _, h in ipairs(handlers) do if not h.removed then kept[#kept + 1] = h end end
    self.handlers, self.dirty = kept, false
  end
end

UpdateBeat = newEvent("Update")
LateUpdateBeat = newEvent("LateUpdate")
FixedUpdateBeat = newEvent("FixedUpdate")

local function firing(name)
  return function(...)
    local e = rawget(_G, name)
    if e then e:Fire(...) end
  end
end
return {update = firing("UpdateBeat"), lateUpdate = firing("LateUpdateBeat"), fixedUpdate = firing("FixedUpdateBeat")}
)lua";

}  // namespace

void RunBaseScripts(lua_State* L) {
    if (luaL_loadbuffer(L, BASE_SCRIPT, sizeof BASE_SCRIPT - 1, "=keel.base") != 0)
        throw std::logic_error(lua_tostring(L, -1));
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, &ReportScriptError);
    lua_pushcfunction(L, &ErrorText);
    if (lua_pcall(L, 3, 1, 0) != 0) throw std::logic_error(lua_tostring(L, -1));
}

}  // namespace keel::luahost::detail
