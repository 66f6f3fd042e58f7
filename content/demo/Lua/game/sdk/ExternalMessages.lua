-- The global "OnExternalMessage": every message from the native side, the channel SDK and the
-- ad SDK arrives here as {"method_name": ..., "method_params": "<JSON text>"}. Handlers are
-- registered by method name and get the decoded parameters; other names are only printed.
local cjson = require "cjson"

local ExternalMessages = {}

local handlers = {}

-- handler(params): params is the decoded "method_params" (a table, or the text as it is when
-- it is not JSON).
function ExternalMessages.On(methodName, handler)
  handlers[methodName] = handler
end

function OnExternalMessage(text)
  local ok, message = pcall(cjson.decode, text)
  if not ok or type(message) ~= "table" then
    print("ExternalMessages: not a message envelope: " .. tostring(text))
    return
  end
  local handler = handlers[message.method_name]
  if not handler then
    print("ExternalMessages: nobody handles " .. tostring(message.method_name))
    return
  end
  local decoded, params = pcall(cjson.decode, message.method_params or "")
  handler(decoded and params or message.method_params)
end

return ExternalMessages
