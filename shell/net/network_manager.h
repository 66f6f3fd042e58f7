#pragma once
// NetworkManager: the component the scripts talk to for the game-server connection. It owns one
// SocketClient and drains the process-wide event queue once per frame on the main thread,
// calling the scripts: OnConnectSuccFunc / OnConnectFailFunc, and the globals
// "onServerMessage"(buffer) and "onDisconnectBySocket"(reason).
//
//   bootObject->AddComponent<NetworkManager>();
//   NetworkManager::Instance.Get()->ConnectServer("127.0.0.1", 9000, onConnect, onFail);
//   NetworkManager::AddEvent(Protocal::Connect, std::string("connect succ"));   // any thread
//
// AddEvent may be called from any thread; everything else on the main thread. The queue and its
// lock live for the whole process. The manager owns its socket and the two function references.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/engine/component.h"
#include "platform/luahost/lua_ref.h"
#include "shell/net/byte_buffer.h"
#include "shell/net/socket_client.h"

namespace keel::shell {

// Event codes.
struct Protocal {
    static constexpr int32_t Connect = 101;
    static constexpr int32_t Exception = 102;
    static constexpr int32_t Disconnect = 103;
    static constexpr int32_t ConnectFailed = 104;
    static constexpr int32_t RecvData = 105;
};

// Kinds of disconnection; both post Disconnect (103).
enum class DisType : int32_t { Exception = 0, Disconnect = 1 };

// An event argument: nothing, a text, a received buffer, or any value a script posted.
using EventArg = std::variant<std::monostate, std::string, std::shared_ptr<ByteBuffer>,
                              std::shared_ptr<luahost::LuaRef>>;

struct MessgeEvent {
    int32_t evtId = 0;
    EventArg arg;
    std::shared_ptr<luahost::LuaTable> luaTable;  // posted by scripts only; not used
    // The socket connection that posted it; 0 for events not from a socket.
    uint64_t generation = 0;
};

class NetworkManager : public engine::ScriptComponent {
public:
    inline static engine::Handle<NetworkManager> Instance;  // empty once the component is gone

    void ConnectServer(const std::string& host, int32_t port,
                       std::shared_ptr<luahost::LuaFunction> connectFunc,
                       std::shared_ptr<luahost::LuaFunction> failedFunc);
    bool IsConnected();
    // Closes the connection; no event follows.
    void Disconnect();
    // Sends the buffer's bytes as they are and closes it.
    void SendMessage(ByteBuffer& buffer);
    void SendConnect() {}

    // Appends an event to the queue; any thread.
    static void AddEvent(int32_t _event, EventArg arg,
                         std::shared_ptr<luahost::LuaTable> luaTable = nullptr,
                         uint64_t generation = 0);
    // Calls the global script function func with args; nothing when no script host runs.
    void CallMethod(std::string_view func, std::span<const luahost::LuaValue> args = {});
    void OnInit() { CallMethod("Start"); }
    void Unload() { CallMethod("Unload"); }

    // The socket, created on first use.
    SocketClient& GetSocket();

    void Awake() override;
    // Drains the queue, calling the scripts for each event.
    void Update() override;
    void OnDestroy() override;

    std::shared_ptr<luahost::LuaFunction> OnConnectSuccFunc;
    std::shared_ptr<luahost::LuaFunction> OnConnectFailFunc;

private:
    // Takes the first queued event under the lock; false when the queue is empty.
    static bool TakeEvent(MessgeEvent& event);
    void OnEvent(const MessgeEvent& event);

    inline static std::mutex m_lockObject;
    inline static std::deque<MessgeEvent> mEvents;

    std::unique_ptr<SocketClient> socket;
};

}  // namespace keel::shell
