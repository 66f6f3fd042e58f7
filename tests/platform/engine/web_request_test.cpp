// Web requests against real servers on loopback: statuses, bodies, headers, file URLs, limits,
// the per-host connection cap seen at the server, cancel and shutdown.
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "platform/engine/component.h"
#include "platform/engine/web_request.h"
#include "tests/support/fault_server.h"
#include "tests/platform/engine/engine_fixture.h"

using namespace keel::engine;
using keel::StatusCode;
namespace fs = std::filesystem;

namespace {

// An HTTP server on 127.0.0.1 at a port the system chooses, stopped when the test ends.
class TestServer {
public:
    TestServer() {
        server.set_keep_alive_max_count(100000);
        server.set_tcp_nodelay(true);
        port = server.bind_to_any_port("127.0.0.1");
    }
    void Start() {
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TestServer() {
        server.stop();
        if (thread.joinable()) thread.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    httplib::Server server;
    int port = 0;

private:
    std::thread thread;
};

class WebRequests : public keel::testing::EngineTest {
protected:
    WebRequests() {
        server.server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Greeting", "hi there");
            res.set_content("hello", "text/plain");
        });
        server.server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(100000, 'b'), "application/octet-stream");
        });
        server.server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.status = 201;
            res.set_content(req.get_header_value("X-Token") + ":" + req.body, "text/plain");
        });
        server.server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            res.set_content("late", "text/plain");
        });
        server.server.Get("/count", [this](const httplib::Request& req, httplib::Response& res) {
            int now = ++active;
            for (int seen = maxActive; now > seen && !maxActive.compare_exchange_weak(seen, now);) {}
            {
                std::lock_guard lock(portsLock);
                ports.insert(req.remote_port);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --active;
            res.set_content("n", "text/plain");
        });
    }
    ~WebRequests() override {
        eng().Shutdown();  // closes the client's connections, so the server stops at once
        WebRequestSettings::Set({});
    }

    // Ticks until every operation settles (bounded by about ten seconds).
    template <class... Ops>
    void Settle(const Ops&... ops) {
        for (int i = 0; i < 10000 && !(ops->isDone() && ...); ++i) {
            eng().Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE((ops->isDone() && ...));
    }

    TestServer server;
    std::atomic<int> active{0}, maxActive{0};
    std::mutex portsLock;
    std::set<int> ports;
};

// A loopback port that nothing listens on: bound, read and closed again.
int UnusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

std::string Header(const WebResponse& r, const std::string& name) {
    for (const auto& [k, v] : r.headers)
        if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    return {};
}

}  // namespace

TEST_F(WebRequests, GetPostHeadAndErrorStatusesAreDone) {
    server.Start();
    auto get = SendWebRequest({.url = server.Url("/hello")});
    auto post = SendWebRequest({.method = "POST",
                                .url = server.Url("/echo"),
                                .headers = {{"X-Token", "abc"}},
                                .body = std::string("raw\0body", 8)});
    auto head = SendWebRequest({.method = "HEAD", .url = server.Url("/big")});
    auto missing = SendWebRequest({.url = server.Url("/nothing-here")});
    Settle(get, post, head, missing);
    ASSERT_EQ(get->status(), AsyncStatus::Done) << get->error();
    EXPECT_EQ(get->result().status, 200);
    EXPECT_EQ(get->result().body, "hello");
    EXPECT_EQ(Header(get->result(), "X-Greeting"), "hi there");
    ASSERT_EQ(post->status(), AsyncStatus::Done) << post->error();
    EXPECT_EQ(post->result().status, 201);
    EXPECT_EQ(post->result().body, std::string("abc:raw\0body", 12));
    ASSERT_EQ(head->status(), AsyncStatus::Done) << head->error();
    EXPECT_EQ(head->result().body, "");
    EXPECT_EQ(Header(head->result(), "Content-Length"), "100000");
    ASSERT_EQ(missing->status(), AsyncStatus::Done) << missing->error();
    EXPECT_EQ(missing->result().status, 404);
}

namespace {
struct Fetcher : ScriptComponent {};
}  // namespace

TEST_F(WebRequests, ARoutineAwaitsTheResponse) {
    server.Start();
    auto* host = GameObject::Create("Fetcher")->AddComponent<Fetcher>();
    std::string got;
    auto fetch = [](std::string url, std::string* got) -> Routine {
        WebRequest request;  // named: see the header on temporaries in co_await
        request.url = std::move(url);
        auto op = SendWebRequest(std::move(request));
        keel::Result<WebResponse> r = co_await Await(op);
        *got = r.ok() ? r->body : r.status().message();
    };
    host->StartCoroutine(fetch(server.Url("/hello"), &got));
    for (int i = 0; i < 5000 && got.empty(); ++i) {
        eng().Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(got, "hello");
}

TEST_F(WebRequests, FileUrlsReadLocalFiles) {
    fs::path dir = fs::path(KEEL_BINARY_DIR) / "test_tmp" / "web_file_urls";
    fs::create_directories(dir);
    std::ofstream(dir / "version.txt") << "1.1";
    auto found = SendWebRequest({.url = "file://" + (dir / "version.txt").string()});
    auto absent = SendWebRequest({.url = "file://" + (dir / "absent.txt").string()});
    Settle(found, absent);
    ASSERT_EQ(found->status(), AsyncStatus::Done) << found->error();
    EXPECT_EQ(found->result().status, 200);
    EXPECT_EQ(found->result().body, "1.1");
    EXPECT_EQ(absent->status(), AsyncStatus::Failed);
    EXPECT_EQ(absent->errorCode(), StatusCode::NotFound);
    fs::remove_all(dir);
}

TEST_F(WebRequests, TransportFailuresAndRefusedRequestsFail) {
    server.Start();
    int closedPort = UnusedPort();
    struct Case {
        const char* name;
        WebRequest request;
        StatusCode code;
        const char* text;
    } cases[] = {
        {"no server", {.url = "http://127.0.0.1:" + std::to_string(closedPort) + "/"},
         StatusCode::Unavailable, "onnect"},
        {"body over the request's limit", {.url = server.Url("/big"), .maxBodyBytes = 1000},
         StatusCode::Unavailable, "larger than the limit of 1000 bytes"},
        {"timeout", {.url = server.Url("/slow"), .timeoutSeconds = 0.05}, StatusCode::Unavailable,
         "imed out"},
        {"header with a line break", {.url = server.Url("/hello"), .headers = {{"X-A", "1\r\nX-B: 2"}}},
         StatusCode::InvalidArgument, "invalid request header 'X-A'"},
        {"method with a space", {.method = "GET /x", .url = server.Url("/hello")},
         StatusCode::InvalidArgument, "invalid request method"},
        {"unsupported scheme", {.url = "gopher://127.0.0.1/"}, StatusCode::InvalidArgument, ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto op = SendWebRequest(c.request);
        Settle(op);
        EXPECT_EQ(op->status(), AsyncStatus::Failed);
        EXPECT_EQ(op->errorCode(), c.code) << op->error();
        EXPECT_NE(op->error().find(c.text), std::string::npos) << op->error();
    }
}

TEST_F(WebRequests, TheServiceBodyLimitAppliesWhenTheRequestSetsNone) {
    server.Start();
    WebRequestSettings settings;
    settings.maxBodyBytes = 99999;
    WebRequestSettings::Set(settings);
    auto over = SendWebRequest({.url = server.Url("/big")});
    auto under = SendWebRequest({.url = server.Url("/big"), .maxBodyBytes = 100000});
    Settle(over, under);
    EXPECT_EQ(over->status(), AsyncStatus::Failed);
    EXPECT_EQ(under->status(), AsyncStatus::Done);
}

TEST_F(WebRequests, ThousandsStartedAtOnceStayWithinTheConnectionCapPerHost) {
    server.Start();
    for (int cap : {3, 8}) {
        SCOPED_TRACE(cap);
        WebRequestSettings settings;
        settings.maxConnectionsPerHost = cap;
        WebRequestSettings::Set(settings);
        maxActive = 0;
        ports.clear();
        std::vector<std::shared_ptr<AsyncResult<WebResponse>>> ops;
        for (int i = 0; i < 200; ++i) ops.push_back(SendWebRequest({.url = server.Url("/count")}));
        for (auto& op : ops) {
            Settle(op);
            ASSERT_EQ(op->status(), AsyncStatus::Done) << op->error();
        }
        EXPECT_LE(maxActive, cap);
        EXPECT_GE(maxActive, 2);  // requests did run side by side
        std::lock_guard lock(portsLock);
        EXPECT_LE(ports.size(), static_cast<size_t>(cap)) << "connections were not reused";
        eng().Shutdown();  // closes the connections before the next cap
    }
}

TEST_F(WebRequests, CancelAbortsTheTransferAndNoResultLands) {
    server.Start();
    auto slow = SendWebRequest({.url = server.Url("/slow")});
    auto other = SendWebRequest({.url = server.Url("/hello")});
    eng().Tick();
    slow->Cancel();
    EXPECT_EQ(slow->status(), AsyncStatus::Cancelled);
    Settle(other);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    eng().RunFrames(3);
    EXPECT_EQ(slow->status(), AsyncStatus::Cancelled);
    EXPECT_EQ(other->status(), AsyncStatus::Done);
}

TEST_F(WebRequests, ShutdownWithRequestsInFlightStopsTheClientAndItStartsAgain) {
    server.Start();
    std::vector<std::shared_ptr<AsyncResult<WebResponse>>> ops;
    for (int i = 0; i < 20; ++i) ops.push_back(SendWebRequest({.url = server.Url("/slow")}));
    eng().Tick();
    eng().Shutdown();  // returns without waiting for the slow answers
    for (auto& op : ops) EXPECT_FALSE(op->status() == AsyncStatus::Done);
    auto again = SendWebRequest({.url = server.Url("/hello")});
    Settle(again);
    EXPECT_EQ(again->status(), AsyncStatus::Done) << again->error();
}

namespace {

class WebFaults : public keel::testing::EngineTest {
protected:
    WebFaults()
        : dir(fs::path(KEEL_BINARY_DIR) / "test_tmp" / "web_faults" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
        fs::create_directories(dir);
        std::ofstream(dir / "file.bin") << std::string(5000, 'f');
        server = std::make_unique<keel::testing::FaultServer>(dir);
    }
    ~WebFaults() override {
        eng().Shutdown();
        server.reset();
        WebRequestSettings::Set({});
        fs::remove_all(dir);
    }
    std::shared_ptr<AsyncResult<WebResponse>> Fetch(WebRequest request) {
        auto op = SendWebRequest(std::move(request));
        for (int i = 0; i < 10000 && !op->isDone(); ++i) {
            eng().Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(op->isDone());
        return op;
    }
    fs::path dir;
    std::unique_ptr<keel::testing::FaultServer> server;
};

}  // namespace

TEST_F(WebFaults, ErrorStatusesAreDoneWithTheirStatus) {
    for (int status : {403, 404, 500, 503}) {
        SCOPED_TRACE(status);
        server->Set("/file.bin", keel::testing::FaultRule::ErrorStatus(status));
        auto op = Fetch({.url = server->Url("/file.bin")});
        ASSERT_EQ(op->status(), AsyncStatus::Done) << op->error();
        EXPECT_EQ(op->result().status, status);
    }
    server->Clear("/file.bin");
    auto good = Fetch({.url = server->Url("/file.bin")});
    ASSERT_EQ(good->status(), AsyncStatus::Done) << good->error();
    EXPECT_EQ(good->result().body, std::string(5000, 'f'));
}

TEST_F(WebFaults, BrokenTransfersFailWithTheClientsText) {
    using keel::testing::FaultRule;
    WebRequestSettings settings;
    settings.stallSeconds = 0.5;
    WebRequestSettings::Set(settings);
    struct Case {
        const char* name;
        FaultRule rule;
        double timeout;
        const char* text;
    } cases[] = {
        {"truncated body", FaultRule::Truncated(1000), 0, "transfer closed with 4000 bytes remaining"},
        {"connection reset", FaultRule::ConnectionReset(), 0, ""},
        {"stall in the body", FaultRule::Stalled(100, std::chrono::milliseconds(5000)), 0,
         "stalled: nothing received for 0.50 seconds"},
        {"body slower than the timeout", FaultRule::Trickle(std::chrono::milliseconds(20)), 0.3,
         "imed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->Set("/file.bin", c.rule);
        auto op = Fetch({.url = server->Url("/file.bin"), .timeoutSeconds = c.timeout});
        EXPECT_EQ(op->status(), AsyncStatus::Failed);
        EXPECT_EQ(op->errorCode(), StatusCode::Unavailable) << op->error();
        EXPECT_FALSE(op->error().empty());
        EXPECT_NE(op->error().find(c.text), std::string::npos) << op->error();
    }
    // The client goes on after broken connections.
    server->Clear("/file.bin");
    EXPECT_EQ(Fetch({.url = server->Url("/file.bin")})->status(), AsyncStatus::Done);
}

TEST(WebRequestsTls, ACertificateNoTrustedAuthoritySignedIsRefused) {
    fs::path dir = fs::path(KEEL_BINARY_DIR) / "test_tmp" / "web_tls";
    fs::create_directories(dir);
    std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                       "-addext subjectAltName=IP:127.0.0.1 -keyout " + (dir / "key.pem").string() +
                       " -out " + (dir / "cert.pem").string() + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no openssl tool to make a certificate";
    httplib::SSLServer tls((dir / "cert.pem").c_str(), (dir / "key.pem").c_str());
    tls.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
    int port = tls.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { tls.listen_after_bind(); });
    while (!tls.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        Engine engine;
        auto op = SendWebRequest({.url = "https://127.0.0.1:" + std::to_string(port) + "/hello"});
        for (int i = 0; i < 10000 && !op->isDone(); ++i) {
            engine.Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(op->status(), AsyncStatus::Failed);
        EXPECT_NE(op->error().find("certificate"), std::string::npos) << op->error();
        engine.Shutdown();
    }
    tls.stop();
    serving.join();
    fs::remove_all(dir);
}
