#pragma once
// DemoServer: a small login-and-echo game server for the demo and for development, on its own
// I/O thread. Every message, both ways, is a frame: a 16-bit little-endian payload length, then
// the payload; a payload starts with a 16-bit little-endian message id (DemoMessage).
//
//   DemoServer server({"127.0.0.1", 0});
//   if (server.Start(&error)) connect to server.host() : server.port();  ... server.Stop();
//
// Start, Stop and the accessors are for the thread that owns the server; the log function runs
// on the server's thread. The server owns its thread, sockets and sessions; Stop (or the
// destructor) closes them all and joins the thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace keel::app {

// Message ids. Client to server: Login (body: a protocol-buffer Login message, field 1 the
// player's name, field 2 a version number) and Echo (any body, answered only after a login).
// Server to client: Login (a welcome text), Echo (the same body) and Error (a text). Texts are
// a 16-bit little-endian byte count, then UTF-8 bytes.
struct DemoMessage {
    static constexpr uint16_t Error = 0;
    static constexpr uint16_t Login = 1;
    static constexpr uint16_t Echo = 2;
};

struct DemoServerOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 9000;  // 0: a free port the system picks
    // One line per connection, login and close; none when empty. Called on the server's thread.
    std::function<void(const std::string&)> log;
};

class DemoServer {
public:
    // The longest player name a login may carry, in bytes.
    static constexpr size_t MAX_NAME = 64;

    explicit DemoServer(DemoServerOptions options);
    ~DemoServer();
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    // Listens and starts the server's thread; false with the reason in *error when the address
    // cannot be used.
    bool Start(std::string* error);
    // Closes the listener and every connection, then joins the thread. A second call does nothing.
    void Stop();

    const std::string& host() const { return m_options.host; }
    // The port listened on (the one picked when the options asked for 0); valid after Start.
    uint16_t port() const { return m_port; }

private:
    struct Impl;
    DemoServerOptions m_options;
    uint16_t m_port = 0;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace keel::app
