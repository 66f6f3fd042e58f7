-- The demo game's entry script: the client runs this file, then Main.
-- Try it without a package: keel lua --main content/demo/Lua/main.lua
local cjson = require "cjson"
local Greeter = require "game/Greeter"
local util = require "game/util"
local login = require "game/ui/Login"
local introVideo = require "game/ui/IntroVideo"
local GameServer = require "game/GameServer"
local releaseNotes = require "game/release_notes"
local Channel = require "game/sdk/Channel"

local greeter

function Main()
  print(util.Banner("keel demo"))
  local am = AssetManager.instance
  local config = am.configStr or {}
  print("Main: channel " .. tostring(config.channel) .. ", resources " .. tostring(am.versionInfo))
  print("Main: " .. releaseNotes)

  -- Background music for the whole run (it starts once the audio manager has read the
  -- "voice" and "sound" switches); buttons play "sound_click" through the UI binding. The
  -- sounds live in the resource bundles, so a run without them (keel lua) plays none.
  if am.versionInfo ~= "" then
    AudioManager.instance:PlayBackAudio("music_main")
    coroutine.start(function()
      coroutine.wait(0.1)
      local music = Engine.GameObject.Find("music_main")
      print("Main: background music " .. (music and "music_main loaded" or "missing"))
    end)
  end

  -- The channel account (channel "quick"): login through the channel SDK; its status shows
  -- on the login window.
  Channel.Start()
  -- The on-screen log console: a press with four fingers (F12 in the window) shows or hides it.
  LogCat.Init()
  -- On the first run the intro video plays before the login window.
  introVideo.Play(login.Open)
  greeter = Greeter.New("Keel")
  print(greeter:Hello())
  print("Main: login message of " .. #greeter:LoginMessage() .. " bytes, config " .. cjson.encode(config))
  GameServer.Start(greeter:LoginBody())

  -- A spinning scene object, driven by the per-frame event.
  local spinner = Engine.GameObject.New("DemoSpinner")
  UpdateBeat:Add(function(dt)
    if not IsNull(spinner) then spinner.transform:Rotate({x = 0, y = 0, z = 90 * dt}) end
  end)

  -- A routine across frames: counts down, then removes the spinner.
  coroutine.start(function()
    for i = 3, 1, -1 do
      print("Main: countdown " .. i)
      coroutine.wait(0.5)
    end
    print(string.format("Main: spun to %.0f degrees at frame %d",
                        spinner.transform.localEulerAngles.z, Engine.Time.frameCount))
    Engine.Object.Destroy(spinner)
  end)
end

function OnLevelWasLoaded(level)
  print("OnLevelWasLoaded " .. level)
end

function OnApplicationBackground()
  Engine.Preferences.SetInt("demo.backgrounded", Engine.Preferences.GetInt("demo.backgrounded") + 1)
end

function OnApplicationForeground()
  print("welcome back")
end

function OnApplicationQuit()
  print("OnApplicationQuit: " .. (greeter and greeter.name or "nobody") .. " says goodbye")
end
