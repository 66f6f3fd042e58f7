-- The demo's game-server round trip: logs in, sends two echoes, prints every answer, then
-- disconnects. The server's address comes from the KEEL_GAME_SERVER environment variable
-- ("HOST:PORT"), which `keel run` sets for its in-process demo server.
-- Every message is a frame: a 16-bit payload length, then the payload, which starts with a
-- 16-bit message id. Numbers are little-endian, as ByteBuffer writes them.
local GameServer = {}

local ERROR, LOGIN, ECHO = 0, 1, 2
local ECHOES = 2

local echoes = 0
local finished = false  -- the round trip ended, one way or another

-- Sends a message: fill(body) writes the body after the id, the frame header goes in front.
local function Send(id, fill)
  local payload = ByteBuffer.New()
  payload:WriteShort(id)
  fill(payload)
  local bytes = payload:ToBytes()
  payload:Close()
  local frame = ByteBuffer.New()
  frame:WriteShort(#bytes)
  frame:WriteBuffer(bytes)
  NetworkManager.Instance:SendMessage(frame)
end

local function SendEcho(n)
  Send(ECHO, function(body)
    body:WriteInt(n)
    body:WriteString("ping " .. n)
  end)
end

function onServerMessage(buffer)
  local id = buffer:ReadShort()
  if id == LOGIN then
    print("GameServer: " .. buffer:ReadString())
    SendEcho(1)
  elseif id == ECHO then
    local n = buffer:ReadInt()
    print("GameServer: echo " .. n .. " came back: " .. buffer:ReadString())
    echoes = echoes + 1
    if echoes < ECHOES then
      SendEcho(n + 1)
    else
      NetworkManager.Instance:Disconnect()
      finished = true
      print("GameServer: round trip done, disconnected")
    end
  elseif id == ERROR then
    print("GameServer: the server refused: " .. buffer:ReadString())
  end
end

function onDisconnectBySocket(reason)
  finished = true
  print("GameServer: the server closed the connection (" .. tostring(reason) .. ")")
end

-- Connects and logs in with loginBody, a protocol-buffer Login message.
function GameServer.Start(loginBody)
  local address = os.getenv("KEEL_GAME_SERVER")
  local host, port = (address or ""):match("^(.+):(%d+)$")
  if not host then
    print("GameServer: no game server (KEEL_GAME_SERVER is not HOST:PORT)")
    return
  end
  NetworkManager.Instance:ConnectServer(host, tonumber(port), function()
    print("GameServer: connected to " .. address)
    Send(LOGIN, function(body) body:WriteBuffer(loginBody) end)
  end, function()
    finished = true
    print("GameServer: cannot connect to " .. address)
  end)
  -- A routine that lasts as long as the round trip, so that a host which runs only while
  -- routines do (keel lua) keeps the frames, and with them the answers, coming.
  coroutine.start(function()
    while not finished do coroutine.step() end
  end)
end

return GameServer
