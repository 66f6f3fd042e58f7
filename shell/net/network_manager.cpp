// NetworkManager: the event queue, its per-frame dispatch into the scripts, and the script-facing
// operations that go through the socket.
#include "shell/net/network_manager.h"

#include "platform/engine/log.h"
#include "platform/luahost/lua_error.h"
#include "shell/script/lua_client.h"

namespace keel::shell {

using engine::Log;

void NetworkManager::Awake() { Instance = this; }

void NetworkManager::OnDestroy() {
    if (socket) socket->OnRemove();
    socket.reset();  // joins the I/O thread
    Log::Info("~NetworkManager was destroy");
}

SocketClient& NetworkManager::GetSocket() {
    if (!socket) socket = std::make_unique<SocketClient>();
    return *socket;
}

void NetworkManager::ConnectServer(const std::string& host, int32_t port,
                                   std::shared_ptr<luahost::LuaFunction> connectFunc,
                                   std::shared_ptr<luahost::LuaFunction> failedFunc) {
    OnConnectSuccFunc = std::move(connectFunc);
    OnConnectFailFunc = std::move(failedFunc);
    GetSocket().ConnectServer(host, port);
}

bool NetworkManager::IsConnected() { return GetSocket().isConnected(); }

void NetworkManager::Disconnect() { GetSocket().OnRemove(); }

void NetworkManager::SendMessage(ByteBuffer& buffer) { GetSocket().SendMessage(buffer); }

void NetworkManager::AddEvent(int32_t _event, EventArg arg,
                              std::shared_ptr<luahost::LuaTable> luaTable, uint64_t generation) {
    std::lock_guard lock(m_lockObject);
    mEvents.push_back(MessgeEvent{_event, std::move(arg), std::move(luaTable), generation});
}

bool NetworkManager::TakeEvent(MessgeEvent& event) {
    std::lock_guard lock(m_lockObject);
    if (mEvents.empty()) return false;
    event = std::move(mEvents.front());
    mEvents.pop_front();
    return true;
}

void NetworkManager::CallMethod(std::string_view func, std::span<const luahost::LuaValue> args) {
    luahost::LuaState* state = LuaClient::GetMainState();
    if (!state) return;
    state->CallFunction(func, args);
}

void NetworkManager::Update() {
    MessgeEvent event;
    while (TakeEvent(event)) {
        // Events of a connection that was closed or replaced since are not for the scripts.
        if (event.generation != 0 && !(socket && socket->IsCurrent(event.generation))) continue;
        try {
            OnEvent(event);
        } catch (const luahost::LuaError& e) {
            luahost::ReportLuaError(e);  // that one event is lost, the rest go on
        }
    }
}

namespace {
luahost::LuaValue ToLua(const EventArg& arg) {
    return std::visit(
        [](const auto& value) -> luahost::LuaValue {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::monostate>) return {};
            else return value;
        },
        arg);
}
}  // namespace

void NetworkManager::OnEvent(const MessgeEvent& event) {
    switch (event.evtId) {
        case Protocal::Connect:
            if (luahost::IsLive(OnConnectSuccFunc)) OnConnectSuccFunc->Call();
            break;
        case Protocal::ConnectFailed:
            if (luahost::IsLive(OnConnectFailFunc)) OnConnectFailFunc->Call();
            break;
        case Protocal::Disconnect:
        case Protocal::RecvData: {
            const luahost::LuaValue args[] = {ToLua(event.arg)};
            CallMethod(event.evtId == Protocal::Disconnect ? "onDisconnectBySocket" : "onServerMessage",
                       args);
            break;
        }
        default:
            break;  // Exception and codes of the scripts' own
    }
}

}  // namespace keel::shell
