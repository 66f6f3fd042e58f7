-- The demo's entry script: the shell runs this file, then calls Main.
local util = require "game.util"
local login = require "game.ui.Login"

function Main()
    print(util.Banner("keel demo"))
    login.Open()
end

function OnLevelWasLoaded(level)
    print("level loaded: " .. tostring(level))
end
