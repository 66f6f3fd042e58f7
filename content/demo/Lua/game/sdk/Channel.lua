-- The demo's channel account: on the channel "quick" the scripts log in through the channel
-- SDK at start, keep the user's uid and token, report the login to analytics and the role
-- when the player enters the game. The status ("logged in as ...") is shown by the login
-- window. The token is never printed.
local cjson = require "cjson"
local ExternalMessages = require "game/sdk/ExternalMessages"

local Channel = {status = "none"}

-- The signed-in user; the token is what a game server would check (the demo's does not).
local uid, token
local onStatus

local function SetStatus(status)
  Channel.status = status
  print("Channel: " .. status)
  if onStatus then onStatus(status) end
end

-- fn(status) is called on every change of the status (one watcher: the login window).
function Channel.Watch(fn)
  onStatus = fn
end

function Channel.Start()
  local config = AssetManager.instance.configStr or {}
  if config.channel ~= "quick" then return end
  SetStatus("logging in ...")
  Util.quickSDKOper("login", "", "")
end

-- The number at the end of the uid ("desktop-uid-1" -> 1), 0 when there is none: the ad SDK's
-- user is a number.
function Channel.UserNumber()
  return tonumber(uid and uid:match("(%d+)$") or "") or 0
end

-- Reports the role to the channel once the player enters the game.
function Channel.EnterGame(roleName)
  if not uid then return end
  local role = {serverName = "Keel demo", serverID = "1", gameRoleName = roleName,
                gameRoleID = uid, gameRoleLevel = "1", vipLevel = "0"}
  Util.quickSDKOper("enterGame", cjson.encode(role), "")
  print("Channel: entered the game as " .. roleName)
end

local function SignedIn(params, verb)
  uid, token = params.uid, params.token
  Util.onTalkingDataLogin(uid)
  SetStatus(verb .. " " .. uid)
end

ExternalMessages.On("QuickSDKCallBack", function(params)
  local op, state = params.operType, params.state
  if op == "login" and state == "1" then
    SignedIn(params, "logged in as")
  elseif op == "login" then
    uid, token = nil, nil
    SetStatus("login failed")
  elseif op == "switchAccount" and state == "1" then
    SignedIn(params, "switched to")
  elseif op == "logout" then
    uid, token = nil, nil
    SetStatus("logged out")
  else
    print("Channel: " .. tostring(op) .. " state " .. tostring(state))
  end
end)

return Channel
