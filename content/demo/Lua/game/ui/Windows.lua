-- The demo's windows by name, and the global "uiFuncCall" through which the client reports each
-- window's life: "Start" (with the window object), "OnShow", "OnClose", "OnDestroy" (with its name).
local Windows = {}

local byName = {}

function Windows.Register(name, window)
    byName[name] = window
end

function uiFuncCall(event, arg)
    if event == "Start" then
        local window = byName[arg.name]
        if window then window.Start(arg, arg:GetComponent("UILuaBehaviour")) end
        print("uiFuncCall Start " .. arg.name)
    else
        -- Analytics pages: a window's page runs from its showing to its closing.
        if event == "OnShow" then Util.onTalkingDataPageBegin(tostring(arg)) end
        if event == "OnClose" then Util.onTalkingDataPageEnd(tostring(arg)) end
        print("uiFuncCall " .. event .. " " .. tostring(arg))
    end
end

return Windows
