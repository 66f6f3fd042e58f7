// NetworkManager and SocketClient against real loopback servers, with the real script host:
// connect, frames into "onServerMessage", disconnect reports, sending, failures, reconnecting.
#include "shell/net/network_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/shell/net/loopback_server.h"
#include "tests/shell/script/lua_client_fixture.h"

using keel::shell::LuaClient;
using keel::shell::NetworkManager;
using keel::testing::LoopbackServer;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr const char* MAIN = R"(
    received, reasons, connects, fails = {}, {}, 0, 0
    function Main() end
    function onServerMessage(buf)
        received[#received + 1] = type(buf) == "table" and buf.tag or buf:ReadBuffer()
    end
    function onDisconnectBySocket(reason) reasons[#reasons + 1] = reason end
    function OnOk() connects = connects + 1 end
    function OnFail() fails = fails + 1 end
    function Connect(host, port) NetworkManager.Instance:ConnectServer(host, port, OnOk, OnFail) end
    function Send(bytes)
        local b = ByteBuffer.New()
        b:WriteBuffer(bytes)
        NetworkManager.Instance:SendMessage(b)
        return b:GetLength()
    end
)";

Bytes Frame(const std::string& payload) {
    Bytes out(2 + payload.size());
    out[0] = static_cast<uint8_t>(payload.size() & 0xFF);
    out[1] = static_cast<uint8_t>(payload.size() >> 8);
    std::copy(payload.begin(), payload.end(), out.begin() + 2);
    return out;
}

class NetSuite : public keel::testing::LuaClientTest {
protected:
    NetSuite() {
        m_threaded = keel::engine::Log::AddThreadedListener(
            [this](std::string_view m, std::string_view, keel::engine::LogType t) {
                std::lock_guard lock(m_logMutex);
                m_allLogs.push_back({t, std::string(m)});
            });
        WriteScriptSet(builtIn(), {{"main.lua", MAIN}});
        keel::engine::GameObject* go = keel::engine::GameObject::Create("ClientProxy");
        manager = go->AddComponent<NetworkManager>();
        AddClient();
    }
    ~NetSuite() override {
        eng().Shutdown();  // the manager joins its I/O thread, the last to log
        keel::engine::Log::RemoveListener(m_threaded);
    }

    void Lua(const std::string& code) { LuaClient::GetMainState()->DoString(code); }
    void Connect(int port) { Lua("Connect('127.0.0.1', " + std::to_string(port) + ")"); }
    std::vector<std::string> Strings(const char* table) {
        lua_State* L = LuaClient::GetMainState()->L();
        std::vector<std::string> out;
        lua_getglobal(L, table);
        for (int i = 1; i <= static_cast<int>(lua_objlen(L, -1)); ++i) {
            lua_rawgeti(L, -1, i);
            size_t n = 0;
            const char* s = lua_tolstring(L, -1, &n);
            out.emplace_back(s ? std::string(s, n) : "<not a string>");
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return out;
    }
    // A few frames with real time between them, for what must not happen.
    void Settle() {
        for (int i = 0; i < 30; ++i) {
            eng().RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    size_t Count(const char* table) { return Strings(table).size(); }
    bool LoggedAnyThread(const std::string& text, keel::engine::LogType type) {
        std::lock_guard lock(m_logMutex);
        for (auto& [t, m] : m_allLogs)
            if (t == type && m == text) return true;
        return false;
    }
    // Connects to server and waits for both ends.
    void ConnectTo(LoopbackServer& server) {
        Connect(server.port());
        ASSERT_TRUE(server.Accept());
        ASSERT_TRUE(RunUntil([&] { return Global<int>("connects") >= 1; }));
        ASSERT_TRUE(manager->IsConnected());
    }

    NetworkManager* manager = nullptr;

private:
    int m_threaded = 0;
    std::mutex m_logMutex;
    std::vector<std::pair<keel::engine::LogType, std::string>> m_allLogs;
};

}  // namespace

TEST_F(NetSuite, FramesReachTheScriptInOrderAndSendsGoOutAsTheyAre) {
    LoopbackServer server;
    ConnectTo(server);
    // Two and a half frames in one write, the rest in the next.
    Bytes first = Frame("ab");
    for (uint8_t b : Frame("")) first.push_back(b);
    Bytes third = Frame("xyz");
    first.insert(first.end(), third.begin(), third.begin() + 3);
    server.Write(first);
    ASSERT_TRUE(RunUntil([&] { return Count("received") == 2; }));
    server.Write(Bytes(third.begin() + 3, third.end()));
    ASSERT_TRUE(RunUntil([&] { return Count("received") == 3; }));
    EXPECT_EQ(Strings("received"), (std::vector<std::string>{"ab", "", "xyz"}));

    // The buffer's bytes, nothing added; the buffer is closed after sending.
    lua_State* L = LuaClient::GetMainState()->L();
    lua_getglobal(L, "Send");
    lua_pushlstring(L, "\x03\x00\x41\x42\x43", 5);
    ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0) << lua_tostring(L, -1);
    EXPECT_EQ(lua_tonumber(L, -1), 0);
    lua_pop(L, 1);
    EXPECT_EQ(server.Read(5), (Bytes{0x03, 0x00, 0x41, 0x42, 0x43}));
}

TEST_F(NetSuite, RandomFramesInRandomWritesArriveWholeAndInOrder) {
    LoopbackServer server;
    ConnectTo(server);
    std::mt19937 rng(77);
    std::vector<std::string> expected;
    Bytes stream;
    for (int i = 0; i < 60; ++i) {
        const uint32_t pick = rng() % 12;
        const size_t size = pick == 0 ? 0 : pick == 1 ? 65535 : rng() % 500;
        std::string payload(size, '\0');
        for (char& c : payload) c = static_cast<char>(rng());
        expected.push_back(payload);
        Bytes f = Frame(payload);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    stream.push_back(1);  // the start of a next frame, so a trailing length-0 frame is cut
    for (size_t pos = 0; pos < stream.size();) {
        const size_t n = std::min(stream.size() - pos, rng() % 3 == 0 ? 1 : 1 + rng() % 70000);
        server.Write(Bytes(stream.begin() + static_cast<long>(pos),
                           stream.begin() + static_cast<long>(pos + n)));
        pos += n;
    }
    ASSERT_TRUE(RunUntil([&] { return Count("received") == expected.size(); }));
    EXPECT_EQ(Strings("received"), expected);
}

TEST_F(NetSuite, PeerCloseMidFrameDeliversTheFramesBeforeAndReportsOnce) {
    LoopbackServer server;
    ConnectTo(server);
    Bytes bytes = Frame("whole");
    Bytes partial = Frame("partial");
    bytes.insert(bytes.end(), partial.begin(), partial.begin() + 4);
    server.Write(bytes);
    server.Close();
    ASSERT_TRUE(RunUntil([&] { return Count("reasons") == 1; }));
    Settle();
    EXPECT_EQ(Strings("received"), std::vector<std::string>{"whole"});
    EXPECT_EQ(Strings("reasons"), std::vector<std::string>{"bytesRead < 1"});
    EXPECT_FALSE(manager->IsConnected());
    EXPECT_TRUE(LoggedAnyThread(" byte read  <1", keel::engine::LogType::Warning));
    EXPECT_TRUE(LoggedAnyThread("close ======", keel::engine::LogType::Warning));
}

TEST_F(NetSuite, DisconnectClosesWithoutAnEventAndSendingAfterwardsIsDropped) {
    LoopbackServer server;
    ConnectTo(server);
    server.Write(Frame("late"));  // may already be queued: the closed connection's events go
    Lua("NetworkManager.Instance:Disconnect()");
    EXPECT_FALSE(manager->IsConnected());
    EXPECT_TRUE(server.ClientClosed());
    Settle();
    EXPECT_EQ(Count("received"), 0u);
    EXPECT_EQ(Count("reasons"), 0u);

    Lua("sentLength = Send('abc')");
    EXPECT_TRUE(Logged("client.connected----->>false"));
    EXPECT_EQ(Global<int>("sentLength"), 0);  // closed all the same
}

TEST_F(NetSuite, FailuresToConnect) {
    // A host that resolves to nothing: logged, neither function called.
    Lua("Connect('no-such-host.invalid', 80)");
    EXPECT_TRUE(Logged("host invalid"));
    // Nobody listening: the failure function, once.
    int closedPort = 0;
    {
        LoopbackServer gone;
        closedPort = gone.port();
    }
    Connect(closedPort);
    ASSERT_TRUE(RunUntil([&] { return Global<int>("fails") == 1; }));
    Settle();
    EXPECT_EQ(Global<int>("fails"), 1);
    EXPECT_EQ(Global<int>("connects"), 0);
    EXPECT_FALSE(manager->IsConnected());
    // Sending while never connected.
    Lua("Send('x')");
    EXPECT_TRUE(Logged("client.connected----->>false"));
}

TEST_F(NetSuite, ReconnectingClosesTheOldConnectionAndOnlyTheNewOneSpeaks) {
    LoopbackServer a, b;
    ConnectTo(a);
    a.Write(Frame("from a"));  // still in flight when the scripts switch
    Connect(b.port());
    ASSERT_TRUE(b.Accept());
    EXPECT_TRUE(a.ClientClosed());
    ASSERT_TRUE(RunUntil([&] { return Global<int>("connects") == 2; }));
    b.Write(Frame("from b"));
    ASSERT_TRUE(RunUntil([&] { return Count("received") >= 1; }));
    Settle();
    EXPECT_EQ(Strings("received"), std::vector<std::string>{"from b"});
    EXPECT_EQ(Count("reasons"), 0u);
}

TEST_F(NetSuite, ReconnectsUnderLoadLeaveOneWorkingConnection) {
    // The server streams frames while the scripts reconnect and disconnect over and over; the
    // thread sanitizer watches the close paths against the read loop.
    LoopbackServer server;
    for (int round = 0; round < 15; ++round) {
        Connect(server.port());
        ASSERT_TRUE(server.Accept());
        for (int i = 0; i < 20; ++i) server.Write(Frame(std::string(1000, static_cast<char>('a' + round))));
        eng().RunFrames(1);
        if (round % 3 == 0) Lua("NetworkManager.Instance:Disconnect()");
    }
    Connect(server.port());
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(RunUntil([&] { return manager->IsConnected(); }));
    Settle();  // frames of the earlier connections are dropped, not delivered late
    Lua("received = {}");
    server.Write(Frame("last"));
    ASSERT_TRUE(RunUntil([&] { return Count("received") == 1; }));
    EXPECT_EQ(Strings("received"), std::vector<std::string>{"last"});
    EXPECT_EQ(Count("reasons"), 0u);
}

TEST_F(NetSuite, ScriptEventsAreDispatchedInTheSameFrameWithTheirArgument) {
    // A script's own RecvData event reaches onServerMessage with its argument unchanged; an event
    // posted during the dispatch is handled in the same frame; other codes reach nobody.
    Lua(R"(
        local old = onServerMessage
        function onServerMessage(m)
            old(m)
            if m.tag == "first" then NetworkManager.AddEvent(105, {tag = "second"}) end
        end
        NetworkManager.AddEvent(102, "ignored")
        NetworkManager.AddEvent(999, "ignored")
        NetworkManager.AddEvent(105, {tag = "first"})
    )");
    eng().RunFrames(1);
    EXPECT_EQ(Strings("received"), (std::vector<std::string>{"first", "second"}));
}
