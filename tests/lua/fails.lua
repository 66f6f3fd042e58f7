-- keel lua: an error inside a routine fails the run with its message and traceback.
local function explode() error("boom from a routine") end
coroutine.start(function()
  coroutine.step()
  explode()
end)
