-- The demo's login window: a name field, a "remember me" toggle and the Enter button (pulsing),
-- which reports the role to the channel, shrinks the window away and opens the list; below it
-- the channel login's status.
local Windows = require "game/ui/Windows"
local List = require "game/ui/List"
local Channel = require "game/sdk/Channel"

local Login = {}

Login.hero = "Assets/Res/spine/hero.skel.json"

-- A skeleton on the login window playing its idle loop; its "blink" event is reported once.
-- The skeleton lives in the resource bundles, so a run without them shows none. It is a picture
-- only: it lets the pointer through to the controls below it.
local function ShowHero(window)
    local am = AssetManager.instance
    if am.versionInfo == "" then return end
    am:AsyncAddSpineAssetToParent(Login.hero, window, "login_hero", "idle", true, function(node)
        node:GetComponent("UiSkeleton").raycastTarget = false
        -- Beside the form, not over the name field.
        local p = node.transform.localPosition
        p.x = p.x + 340
        node.transform.localPosition = p
        local told = false
        am:SetUISpineAssetAnimator(node, "idle", true, nil, function(name)
            if not told then
                told = true
                print("Login: skeleton " .. node.name .. " event " .. name)
            end
        end)
    end)
end

function Login.Open()
    -- `keel lua` runs the scripts without the client's scene: no UI root, no window.
    if IsNull(Engine.GameObject.Find("Canvas")) then
        print("Login: no UI canvas, so no login window")
        return
    end
    UIManager.instance:CreateWindow("Login", 0)
end

function Login.Start(window, ui)
    ShowHero(window)
    local status = window.transform:Find("ChannelStatus").gameObject:GetComponent("Text")
    status.text = "channel: " .. Channel.status
    Channel.Watch(function(text) if not IsNull(status) then status.text = "channel: " .. text end end)
    local name = window.transform:Find("Name").gameObject
    local remember = window.transform:Find("Remember").gameObject
    local field = name:GetComponent("InputField")
    ui:AddInputEndEdit(name, function(go)
        print("Login: name entered: " .. go:GetComponent("InputField").text)
    end)
    ui:AddToggleValueChanged(remember, function(go)
        print("Login: remember me " .. tostring(go:GetComponent("Toggle").isOn))
    end)
    local closing = false
    ui:AddButtonClick(window.transform:Find("Enter").gameObject, function()
        if closing then return end
        closing = true
        local who = field.text ~= "" and field.text or "guest"
        print("Login: welcome " .. who .. (remember:GetComponent("Toggle").isOn and " (remembered)" or ""))
        Channel.EnterGame(who)
        -- The window shrinks back before it closes.
        window:GetComponent("TweenScale"):PlayBackAnim(function()
            print("Login: window shrunk away")
            Engine.Object.Destroy(window)
            List.Open(who)
        end)
    end)
end

Windows.Register("Login", Login)
return Login
