-- The demo's rewarded ad: Watch loads a reward video through CsjAdManager, shows it once it has
-- loaded, and when it closes after playing to the end grants REWARD gold. Every other outcome
-- (load failed, playback error, skipped or closed early) ends the flow with its message.
-- One flow at a time; the ad SDK's codes arrive as "AdsCallBack" messages.
local ExternalMessages = require "game/sdk/ExternalMessages"

local RewardAd = {gold = 0}

local SLOT = 945000001
local REWARD = 10

local busy, completed, skipped = false, false, false
local onDone

-- Ends the flow with message (the text shown); note is added to the log line only.
local function Finish(message, note)
  busy = false
  print("RewardAd: " .. message .. (note or ""))
  if onDone then onDone(message) end
end

-- Starts a flow for the ad user userId; done(message) gets its result text. False while a
-- flow is running.
function RewardAd.Watch(userId, done)
  if busy then return false end
  busy, completed, skipped, onDone = true, false, false, done
  print("RewardAd: loading an ad for slot " .. SLOT)
  CsjAdManager.instance:LoadRewardAd(SLOT, userId)
  return true
end

local ads = {
  ["0"] = function() CsjAdManager.instance:ShowRewardAd() end,
  ["1"] = function() Finish("the ad failed to load") end,
  ["2"] = function() print("RewardAd: showing") end,
  ["3"] = function()
    -- The ad stays loaded after a playback error until it is disposed.
    CsjAdManager.instance:DisposeAds()
    Finish("the ad could not be played")
  end,
  ["5"] = function() completed = true end,
  ["6"] = function() skipped = true end,
  ["4"] = function()
    if completed then
      RewardAd.gold = RewardAd.gold + REWARD
      Finish("+" .. REWARD .. " gold", " (total " .. RewardAd.gold .. ")")
    elseif skipped then
      Finish("ad skipped: no reward")
    else
      Finish("ad closed early: no reward")
    end
  end,
}

ExternalMessages.On("AdsCallBack", function(params)
  local step = ads[params.code]
  if busy and step then step() end
end)

return RewardAd
