// HttpUtil from Lua against a loopback HTTP server: answers of any status reach the callback,
// failed exchanges only the error callback (and the log, without the URL's query), nil
// callbacks are skipped, bytes arrive unchanged, and the blocking POST.
#include "shell/net/http_util.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <asio/ip/tcp.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/shell/script/lua_client_fixture.h"

using keel::shell::HttpUtil;
using keel::shell::LuaClient;

namespace {

constexpr const char* MAIN = R"(
    got, errs = {}, {}
    function Main() end
    function Ok(t) got[#got + 1] = t end
    function Err(e) errs[#errs + 1] = e end
)";

const std::string BINARY("\x00\x01\xff\x00zz", 6);

class HttpSuite : public keel::testing::LuaClientTest {
protected:
    HttpSuite() {
        server.Post("/fail", [this](const httplib::Request& req, httplib::Response& res) {
            posted = req.body;
            contentType = req.get_header_value("Content-Type");
            ++hits;
            res.status = 500;
            res.set_content("broken: " + req.body, "text/plain");
        });
        server.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            res.set_content("echo " + req.body, "application/json");
        });
        server.Get("/bin", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content(BINARY, "application/octet-stream");
        });
        server.set_keep_alive_max_count(1);  // no idle connection holds up the stop
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        WriteScriptSet(builtIn(), {{"main.lua", MAIN}});
        keel::engine::GameObject* go = keel::engine::GameObject::Create("ClientProxy");
        go->AddComponent<HttpUtil>();
        AddClient();
    }
    ~HttpSuite() override {
        server.stop();
        if (thread.joinable()) thread.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    void Lua(const std::string& code) { LuaClient::GetMainState()->DoString(code); }
    std::vector<std::string> Strings(const char* table) {
        lua_State* L = LuaClient::GetMainState()->L();
        std::vector<std::string> out;
        lua_getglobal(L, table);
        for (int i = 1; i <= static_cast<int>(lua_objlen(L, -1)); ++i) {
            lua_rawgeti(L, -1, i);
            size_t n = 0;
            const char* s = lua_tolstring(L, -1, &n);
            out.emplace_back(s, n);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return out;
    }
    // Requests to slow test servers may take a while: up to 10 s.
    template <class Done>
    bool RunUntil(Done done) {
        return EngineTest::RunUntil(done, std::chrono::seconds(10));
    }
    // A loopback port nothing listens on: bound, read and closed again.
    static int UnusedPort() {
        asio::io_context io;
        asio::ip::tcp::socket probe(io, asio::ip::tcp::v4());
        probe.bind({asio::ip::make_address("127.0.0.1"), 0});
        return probe.local_endpoint().port();
    }
    std::vector<std::string> ErrorLines() const {
        std::vector<std::string> out;
        for (const auto& [type, line] : logs)
            if (type == keel::engine::LogType::Error && line.rfind("http 请求错误:", 0) == 0)
                out.push_back(line);
        return out;
    }

    httplib::Server server;
    int port = 0;
    std::atomic<int> hits{0};
    std::string posted, contentType;  // written by the server thread before it answers

private:
    std::thread thread;
};

}  // namespace

TEST_F(HttpSuite, AnswersOfAnyStatusGoToTheCallbackAndBytesArriveUnchanged) {
    const int refs = LuaClient::GetMainState()->referenceCount();
    Lua("HttpUtil.Instance:sendRequest('" + Url("/fail") + "', '{\"名\": 1}', Ok, Err)");
    Lua("HttpUtil.Instance:sendGet('" + Url("/bin") + "', Ok, Err)");
    ASSERT_TRUE(RunUntil([&] { return Strings("got").size() == 2; }));
    std::vector<std::string> got = Strings("got");
    std::sort(got.begin(), got.end());  // completion order, not call order
    EXPECT_EQ(got, (std::vector<std::string>{BINARY, "broken: {\"名\": 1}"}));
    EXPECT_EQ(posted, "{\"名\": 1}");
    EXPECT_EQ(contentType, "application/json;charset=utf-8");
    EXPECT_TRUE(Strings("errs").empty());
    EXPECT_TRUE(ErrorLines().empty());
    EXPECT_EQ(LuaClient::GetMainState()->referenceCount(), refs);  // all four released
}

TEST_F(HttpSuite, FailedExchangesReachOnlyTheErrorCallbackOnceAndLogWithoutTheQuery) {
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/login";
    Lua("HttpUtil.Instance:sendRequest('" + unreachable + "', '{}', Ok, Err)");
    Lua("HttpUtil.Instance:sendGet('" + unreachable + "?token=s3cret', Ok, Err)");
    Lua("HttpUtil.Instance:sendGet('http://127.0.0.1/\\n?token=s3cret', Ok, Err)");  // invalid
    ASSERT_TRUE(RunUntil([&] { return Strings("errs").size() == 3; }));
    for (int i = 0; i < 20; ++i) eng().RunFrames(1);
    EXPECT_TRUE(Strings("got").empty());
    const std::vector<std::string> errs = Strings("errs");
    ASSERT_EQ(errs.size(), 3u);
    const std::vector<std::string> lines = ErrorLines();
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    // The script gets the error text itself; the log line carries it, the query hidden.
    for (const std::string& e : errs) {
        if (e.find("s3cret") != std::string::npos) continue;
        EXPECT_NE(std::find(lines.begin(), lines.end(), "http 请求错误:" + e), lines.end()) << e;
    }
}

TEST_F(HttpSuite, NilCallbacksAreSkipped) {
    Lua("HttpUtil.Instance:sendRequest('" + Url("/echo") + "', '{}', nil, nil)");
    Lua("HttpUtil.Instance:sendGet('http://127.0.0.1:" + std::to_string(UnusedPort()) + "/', nil)");
    ASSERT_TRUE(RunUntil([&] { return hits == 1 && ErrorLines().size() == 1; }));
    for (int i = 0; i < 20; ++i) eng().RunFrames(1);
    EXPECT_TRUE(Strings("got").empty());
    EXPECT_TRUE(Strings("errs").empty());
}

TEST_F(HttpSuite, BlockingPostReturnsTheTextAndRaisesOnFailure) {
    Lua("answer = HttpUtil.SendPost('" + Url("/echo") + "', '{\"a\": 1}')");
    EXPECT_EQ(Global<std::string>("answer"), "echo {\"a\": 1}");
    Lua("okStatus, statusErr = pcall(HttpUtil.SendPost, '" + Url("/fail") + "', '{}')");
    EXPECT_FALSE(Global<bool>("okStatus"));
    EXPECT_NE(Global<std::string>("statusErr").find("500"), std::string::npos);
    Lua("okDown = pcall(HttpUtil.SendPost, 'http://127.0.0.1:" + std::to_string(UnusedPort()) + "/', '{}')");
    EXPECT_FALSE(Global<bool>("okDown"));
}
