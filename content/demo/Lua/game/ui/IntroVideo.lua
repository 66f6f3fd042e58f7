-- The intro video of the first run: a full-screen window whose VideoPlayerView plays "cg_1.mp4"
-- and closes itself on the last frame, writing the preference "videoPlay" = 1. Until that
-- preference is 1 the video plays before the login window. A clip that never starts (none in the
-- package, or one that can't be played) is skipped after a second; the window's Skip button
-- closes it at once.
local Windows = require "game/ui/Windows"

local IntroVideo = {}

local window  -- the open window, once it has started

function IntroVideo.Start(w, ui)
    window = w
    ui:AddButtonClick(w.transform:Find("Skip").gameObject, function()
        local view = w:GetComponent("VideoPlayerView")
        if view.isBeginPlay then
            print("IntroVideo: skipped")
            view:closeView()
        end
    end)
end

-- Calls onDone once the video is over (at once when it was watched before).
function IntroVideo.Play(onDone)
    local am = AssetManager.instance
    if am.versionInfo == "" or IsNull(Engine.GameObject.Find("Canvas"))
            or Engine.Preferences.GetInt("videoPlay") == 1 then
        onDone()
        return
    end
    print("IntroVideo: first run, the intro video plays")
    UIManager.instance:CreateWindow("IntroVideo", 0)
    coroutine.start(function()
        local waited, checked = 0, false
        while window == nil or not IsNull(window) do
            coroutine.wait(0.1)
            waited = waited + 0.1
            if window == nil and waited > 3 then
                print("IntroVideo: the window did not open")
                break
            end
            local view = window and not IsNull(window) and window:GetComponent("VideoPlayerView")
            local player = view and view._videoplayer
            -- One look, a second in: a player that knows no frame count by then has no clip.
            if not checked and waited > 1 and view then
                checked = true
                if player == nil or player.frameCount == 0 then
                    print("IntroVideo: no clip to play, skipped")
                    view:closeView()
                end
            end
        end
        print("IntroVideo: done")
        onDone()
    end)
end

Windows.Register("IntroVideo", IntroVideo)
return IntroVideo
