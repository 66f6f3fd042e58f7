-- Small helpers shared by the demo scripts.
local util = {}

function util.Banner(text)
    return "== " .. text .. " =="
end

return util
