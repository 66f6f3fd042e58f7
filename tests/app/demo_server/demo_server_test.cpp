// The demo game server against a blocking client on loopback: logins, echoes, refusals, frames
// split or packed in any way, the largest frame, and stopping with clients connected.
#include "app/demo_server/demo_server.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace keel::app {
namespace {

using asio::ip::tcp;

std::string Short(size_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Frame(uint16_t id, const std::string& body) {
    return Short(body.size() + 2) + Short(id) + body;
}
std::string Text(const std::string& text) { return Short(text.size()) + text; }
// A protocol-buffer Login message with the given name (field 1) and version (field 2).
std::string LoginBody(const std::string& name, uint8_t version = 7) {
    return std::string{0x0A, static_cast<char>(name.size())} + name + std::string{0x10, static_cast<char>(version)};
}

struct Answer {
    uint16_t id = 0xFFFF;
    std::string body;
};

class Client {
public:
    explicit Client(const std::string& host, uint16_t port) : m_socket(m_io) {
        m_socket.connect({asio::ip::make_address(host), port});
    }
    void Write(const std::string& bytes) { asio::write(m_socket, asio::buffer(bytes)); }
    // The next frame from the server; id 0xFFFF when the stream ends or nothing comes in 5 s.
    Answer Read() {
        std::string header = ReadExactly(2);
        if (header.size() < 2) return {};
        const size_t size = static_cast<uint8_t>(header[0]) | (static_cast<uint8_t>(header[1]) << 8);
        std::string payload = ReadExactly(size);
        if (payload.size() < 2 || payload.size() != size) return {};
        return {static_cast<uint16_t>(static_cast<uint8_t>(payload[0]) | (static_cast<uint8_t>(payload[1]) << 8)),
                payload.substr(2)};
    }
    // True when the server closes the connection within 5 s.
    bool Ended() {
        pollfd p{m_socket.native_handle(), POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) return false;
        char byte;
        std::error_code ec;
        m_socket.read_some(asio::buffer(&byte, 1), ec);
        return ec == asio::error::eof || ec == asio::error::connection_reset;
    }

private:
    std::string ReadExactly(size_t n) {
        std::string out(n, '\0');
        size_t got = 0;
        while (got < n) {
            pollfd p{m_socket.native_handle(), POLLIN, 0};
            if (::poll(&p, 1, 5000) != 1) break;
            std::error_code ec;
            got += m_socket.read_some(asio::buffer(out.data() + got, n - got), ec);
            if (ec) break;
        }
        out.resize(got);
        return out;
    }
    asio::io_context m_io;
    tcp::socket m_socket;
};

class DemoServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;
    }
    DemoServer server{{"127.0.0.1", 0, {}}};
};

TEST_F(DemoServerTest, LogsInThenEchoesEveryMessageInOrder) {
    Client client("127.0.0.1", server.port());
    client.Write(Frame(DemoMessage::Login, LoginBody("Keel")));
    Answer welcome = client.Read();
    EXPECT_EQ(welcome.id, DemoMessage::Login);
    EXPECT_EQ(welcome.body, Text("welcome, Keel"));
    // Two messages in one write, then one dribbled a byte at a time.
    client.Write(Frame(DemoMessage::Echo, "one") + Frame(DemoMessage::Echo, std::string("\0two", 4)));
    const std::string third = Frame(DemoMessage::Echo, "");
    for (char byte : third) client.Write(std::string(1, byte));
    for (const std::string& body : {std::string("one"), std::string("\0two", 4), std::string()}) {
        Answer echo = client.Read();
        EXPECT_EQ(echo.id, DemoMessage::Echo);
        EXPECT_EQ(echo.body, body);
    }
}

TEST_F(DemoServerTest, EchoesTheLargestFrameWhole) {
    Client client("127.0.0.1", server.port());
    client.Write(Frame(DemoMessage::Login, LoginBody("Keel")));
    ASSERT_EQ(client.Read().id, DemoMessage::Login);
    std::string body(65533, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 31);
    client.Write(Frame(DemoMessage::Echo, body));
    Answer echo = client.Read();
    EXPECT_EQ(echo.id, DemoMessage::Echo);
    EXPECT_EQ(echo.body, body);
}

TEST_F(DemoServerTest, RefusesBadMessagesAndKeepsTheConnection) {
    struct Case {
        const char* what;
        std::string frame;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"echo before a login", Frame(DemoMessage::Echo, "hi"), "log in first"},
        {"payload without an id", Short(1) + "x", "a message needs an id"},
        {"empty payload", Short(0), "a message needs an id"},
        {"unknown id", Frame(7, ""), "unknown message 7"},
        {"login without a name", Frame(DemoMessage::Login, std::string{0x10, 0x01}), "bad login"},
        {"login cut inside the name", Frame(DemoMessage::Login, std::string{0x0A, 0x05, 'a'}), "bad login"},
        {"login with an unknown wire type", Frame(DemoMessage::Login, std::string{0x0B}), "bad login"},
        {"name too long", Frame(DemoMessage::Login, LoginBody(std::string(DemoServer::MAX_NAME + 1, 'n'))),
         "bad login"},
    };
    Client client("127.0.0.1", server.port());
    for (const Case& c : cases) {
        client.Write(c.frame);
        Answer answer = client.Read();
        EXPECT_EQ(answer.id, DemoMessage::Error) << c.what;
        EXPECT_EQ(answer.body, Text(c.error)) << c.what;
    }
    // Still usable: a good login now succeeds.
    client.Write(Frame(DemoMessage::Login, LoginBody(std::string(DemoServer::MAX_NAME, 'n'))));
    EXPECT_EQ(client.Read().id, DemoMessage::Login);
}

TEST_F(DemoServerTest, SessionsAreSeparateAndStopClosesThem) {
    Client first("127.0.0.1", server.port());
    Client second("127.0.0.1", server.port());
    first.Write(Frame(DemoMessage::Login, LoginBody("A")));
    ASSERT_EQ(first.Read().id, DemoMessage::Login);
    second.Write(Frame(DemoMessage::Echo, "x"));  // the other's login does not count here
    EXPECT_EQ(second.Read().body, Text("log in first"));
    server.Stop();
    EXPECT_TRUE(first.Ended());
    EXPECT_TRUE(second.Ended());
    server.Stop();  // a second time does nothing
}

TEST(DemoServerStart, ReportsAddressesItCannotUse) {
    DemoServer taken({"127.0.0.1", 0, {}});
    std::string error;
    ASSERT_TRUE(taken.Start(&error)) << error;
    DemoServer clash({"127.0.0.1", taken.port(), {}});
    EXPECT_FALSE(clash.Start(&error));
    EXPECT_NE(error.find("cannot listen on 127.0.0.1 port"), std::string::npos) << error;
    DemoServer named({"localhost", 0, {}});
    EXPECT_FALSE(named.Start(&error));
    EXPECT_EQ(error, "not an IP address: localhost");
}

TEST(DemoServerStart, LogsConnectionsAndLoginsOnIPv6Loopback) {
    std::vector<std::string> lines;
    DemoServer server({"::1", 0, [&lines](const std::string& line) { lines.push_back(line); }});
    std::string error;
    if (!server.Start(&error)) GTEST_SKIP() << "no IPv6 loopback: " << error;
    {
        Client client("::1", server.port());
        client.Write(Frame(DemoMessage::Login, LoginBody("Six")));
        EXPECT_EQ(client.Read().body, Text("welcome, Six"));
    }
    server.Stop();  // joins the thread, so the lines are complete
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].starts_with("demo server: ::1:")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(" connected")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" logged in as Six")) << lines[1];
    EXPECT_TRUE(lines[2].ends_with(" closed")) << lines[2];
}

}  // namespace
}  // namespace keel::app
