-- A small game module: greets the player and packs a login message with the native modules.
local struct = require "struct"
local pb = require "pb"
local protoc = require "protoc"
local lpeg = require "lpeg"

assert(protoc:load [[
  syntax = "proto3";
  message Login { string name = 1; int32 version = 2; }
]])

-- "1.2.3" -> 10203, parsed with an LPeg grammar.
local digits = lpeg.C(lpeg.R("09") ^ 1) / tonumber
local version = lpeg.Ct(digits * ("." * digits) ^ 0) * -1

local Greeter = {}
Greeter.__index = Greeter

function Greeter.New(name)
  return setmetatable({name = name}, Greeter)
end

function Greeter:Hello()
  return "Hello, " .. self.name .. "! Frame " .. Engine.Time.frameCount
end

-- The Login message's pb bytes: the name and the resources' version as a number.
function Greeter:LoginBody()
  local parts = version:match(AssetManager.instance.versionInfo) or {0}
  local number = 0
  for _, p in ipairs(parts) do number = number * 100 + p end
  return pb.encode("Login", {name = self.name, version = number})
end

-- A length-prefixed Login message: a 16-bit little-endian size, then the pb bytes.
function Greeter:LoginMessage()
  local body = self:LoginBody()
  return struct.pack("<H", #body) .. body
end

return Greeter
