-- keel lua: every native module loads and works, and every registered class answers.
-- Run: keel lua tests/lua/all_modules.lua one two
local function check(cond, what)
  if not cond then error("check failed: " .. what, 2) end
end

check(arg[1] == "one" and arg[2] == "two" and arg[3] == nil, "arg holds the arguments")
check(type(arg[0]) == "string" and arg[0]:match("all_modules%.lua$"), "arg[0] is the file")
-- arg[-1] starts a child interpreter, as with the stand-alone one.
local base = os.tmpname()
local child = base .. ".lua"
local out = assert(io.open(child, "w"))
out:write("io.write(require('pb.io').read())")
out:close()
local fh = assert(io.popen(arg[-1] .. " " .. child .. " < " .. child, "r"))
local echoed = fh:read("*a")
fh:close()
os.remove(child)
os.remove(base)
check(echoed == "io.write(require('pb.io').read())", "arg[-1] runs keel lua")

-- Native modules.
local pb = require "pb"
for _, name in ipairs {"pb.io", "pb.conv", "pb.buffer", "pb.slice", "pb.unsafe"} do
  check(type(require(name)) == "table", name)
end
local protoc = require "protoc"
check(protoc:load [[
  syntax = "proto3";
  message Login { string name = 1; int32 level = 2; }
]], "protoc compiles")
local bytes = pb.encode("Login", {name = "hero", level = 7})
local back = pb.decode("Login", bytes)
check(back.name == "hero" and back.level == 7, "pb round trip")
check(require("pb.conv").encode_sint32(-1) == 1, "pb.conv zigzag")
local buf = require("pb.buffer").new()
buf:pack("v", 300)
check(#buf:result() == 2, "pb.buffer varint")
check(require("pb.slice").new(bytes):unpack("v") ~= nil, "pb.slice reads")

local struct = require "struct"
check(struct.unpack("<i4", struct.pack("<i4", -5)) == -5, "struct round trip")
check(struct.size("<i2i4") == 6, "struct size")

local lpeg = require "lpeg"
local digits = lpeg.C(lpeg.R("09") ^ 1)
check(digits:match("123abc") == "123", "lpeg match")

local cjson = require "cjson"
check(cjson.decode(cjson.encode({a = {1, 2, 3}})).a[3] == 3, "cjson round trip")
local safe = require "cjson.safe"
local bad, err = safe.decode("{nope")
check(bad == nil and type(err) == "string", "cjson.safe returns errors")
check(not pcall(cjson.decode, "{nope"), "cjson raises errors")

local socket = require "socket.core"
check(type(socket.gettime()) == "number", "socket.core")
check(type(require("socket.l").tcp) == "function", "socket.l")
local mime = require "mime.core"
check(mime.b64("keel") == "a2VlbA==", "mime.core base64")
-- LuaSocket's Lua side, from Debian's folder as keel pack takes it.
check(require("socket").tcp == socket.tcp and type(require("socket.url").parse) == "function", "socket")
check(require("mime").b64 == mime.b64 and type(require("ltn12").pump.all) == "function", "mime, ltn12")

-- Shell classes.
check(LuaConst.zip == false and LuaConst.osDir == "Android", "LuaConst")
LuaConst.openLuaSocket = true
check(type(LuaConst.luaDir) == "string" and type(LuaConst.hostLuaDir) == "string"
      and type(LuaConst.protoFileDir) == "string" and type(LuaConst.luaResDir) == "string", "LuaConst dirs")
local am = AssetManager.instance
check(am == AssetManager.instance, "AssetManager.instance is one object")
am.configStr = {channel = "test", outLog = false, list = {1, 2}}
check(am.configStr.channel == "test" and am.configStr.list[2] == 2, "configStr")
check(am:ReadConfig():find('"channel":"test"', 1, true), "ReadConfig")
am.versionInfo = "1.0.3"
check(am.versionInfo == "1.0.3", "versionInfo")
check(am.streamingAssetsPath == nil and am.localPath == nil, "paths stay native")
check(type(am.GetAllDependencies) == "function" and type(am.LoadGameObjectAsset) == "function"
      and type(am.LoadAssetSpriteAsset) == "function" and type(am.LoadAssetSpriteChildAsset) == "function",
      "asset loading members")
check(tostring(am:loadAssetBundles()):find("^Engine%.Routine: ") and type(am.StartCoroutine) == "function",
      "loadAssetBundles hands out an unstarted routine for StartCoroutine")

-- Engine types.
local go = Engine.GameObject.New("Probe")
check(Engine.GameObject.Find("Probe") == go, "GameObject.Find")
local t = go.transform
check(t.gameObject == go and t.transform == t, "Component accessors")
t.localPosition = {x = 1, y = 2, z = 3}
check(t.position == Engine.Vec3.New(1, 2, 3), "Transform position")
t.localEulerAngles = {x = 0, y = 90, z = 0}
t.localScale = Engine.Vec3.New(2, 2, 2)
check(math.abs(t.lossyScale.x - 2) < 1e-5, "Transform scale")
local child = Engine.GameObject.New("Child").transform
child:SetParent(t, false)
check(t.childCount == 1 and t:GetChild(0) == child and t:Find("Child") == child, "hierarchy")
check(child.parent == t and child.root == t and child:GetSiblingIndex() == 0, "parent and root")
go:SetActive(false)
check(go.activeSelf == false and child.gameObject.activeInHierarchy == false, "SetActive")
go:SetActive(true)
local ui = Engine.GameObject.New("Panel", true).transform
check(getmetatable(ui) ~= getmetatable(t), "RectTransform is its own class")
ui.sizeDelta = {x = 200, y = 100}
check(ui.rect.width == 200 and ui.rect.height == 100, "RectTransform rect")
ui:SetSizeWithCurrentAnchors(0, 50)
check(ui.sizeDelta.x == 50, "SetSizeWithCurrentAnchors")
Engine.Object.DestroyImmediate(child.gameObject)
check(IsNull(child) and t.childCount == 0, "destroyed objects answer IsNull")

check(Engine.Time.fixedDeltaTime > 0.019 and Engine.Time.timeScale == 1, "Time")
Engine.Time.timeScale = 1
check(type(Engine.Time.frameCount) == "number" and type(Engine.Time.realtimeSinceStartup) == "number", "Time counters")
check(type(Engine.Application.dataPath) == "string" and type(Engine.Application.persistentDataPath) == "string"
      and type(Engine.Application.streamingAssetsPath) == "string", "Application paths")
Engine.Application.targetFrameRate = 30
check(Engine.Application.targetFrameRate == 30, "targetFrameRate")
Engine.Screen.sleepTimeout = Engine.SleepTimeout.NeverSleep
check(Engine.Screen.sleepTimeout == -1 and type(Engine.Screen.fullScreen) == "boolean", "Screen")
Engine.Preferences.SetInt("keel.lua.n", 4)
Engine.Preferences.SetString("keel.lua.s", "x")
Engine.Preferences.SetFloat("keel.lua.f", 0.5)
check(Engine.Preferences.GetInt("keel.lua.n") == 4 and Engine.Preferences.GetString("keel.lua.s") == "x"
      and Engine.Preferences.GetFloat("keel.lua.f") == 0.5, "Preferences")
Engine.Preferences.DeleteKey("keel.lua.n")
check(not Engine.Preferences.HasKey("keel.lua.n") and Engine.Preferences.GetInt("keel.lua.n", 9) == 9, "DeleteKey")
Engine.Preferences.DeleteAll()
check(Engine.Input.GetMouseButton(0) == false and Engine.Input.touchCount == 0
      and Engine.Input.mousePosition.x == 0, "Input")
check(not Engine.Input.GetMouseButtonDown(0) and not Engine.Input.GetMouseButtonUp(0), "Input edges")
Log.Info("all_modules: logging works")

-- Bundles: nothing is loaded here; a missing file gives nil.
check(#Engine.AssetBundle.GetAllLoadedAssetBundles() == 0, "no bundles")
for _, name in ipairs {"Engine.AssetBundle", "Engine.AssetBundleRequest", "Engine.AssetBundleCreateRequest",
                       "Engine.AssetBundleManifest", "Engine.Asset", "Engine.TextAsset", "Engine.Texture2D",
                       "Engine.Sprite", "Engine.Material", "Engine.AudioClip"} do
  local cls = Engine[name:match("%.(.+)")]
  check(type(cls) == "table", name)
end
check(Engine.AssetKind.Text ~= Engine.AssetKind.Any, "AssetKind")

-- The native bridge and the SDK simulators answer on later frames, into OnExternalMessage.
local messages = {}
function OnExternalMessage(text) messages[#messages + 1] = text end
Native.DesktopActivity.SetHandler("getDeviceId", function(text) return "desk-" .. text end)
check(ExternalInterface.instance:CallNativeReturnMethod("getDeviceId", "1") == "desk-1", "desktop activity")
check(ExternalInterface.instance:CallReturnMethod("anything", "{}") == nil, "CallNativeInterface answers null")
Native.DesktopActivity.SetAnswer("OnGameMessage", nil, {'{"method_name":"hello","method_params":""}'})
ExternalInterface.instance:CallMethod("login", "")
check(Native.DesktopActivity.Calls()[3].text == '{"method_name":"login","method_params":""}', "envelope")
Sdk.CallLog.Clear()
CsjAdManager.instance:LoadRewardAd(9001, 42)
Util.openAntiAddiction("all_modules")  -- no effect
check(#Sdk.CallLog.All() == 3 and not Util.checkIsHaveExitDialog(), "SDK calls recorded")

-- Routines run on the host's object across frames.
local ticks = 0
UpdateBeat:Add(function() ticks = ticks + 1 end)
coroutine.start(function()
  coroutine.wait(0.1)
  coroutine.step(2)
  check(ticks >= 5, "frames were stepped")
  check(messages[1] == '{"method_name":"hello","method_params":""}'
        and messages[2] == '{"method_name":"AdsCallBack","method_params":"{\\"code\\":\\"0\\"}"}',
        "activity and ad messages arrived")
  check(CsjAdManager.instance:getRewardedAddIsLoaded(), "an ad is loaded")
  Engine.Object.Destroy(go)
  coroutine.step()
  check(IsNull(go), "Destroy takes effect at the end of the frame")
  print("all_modules: done")
end)
