// SocketClient on Asio: one I/O thread per client runs every completion; the main thread only
// resolves, creates connections and posts work to that thread.
#include "shell/net/socket_client.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <deque>

#include "platform/engine/log.h"
#include "shell/net/frame_decoder.h"
#include "shell/net/network_manager.h"

namespace keel::shell {

using asio::ip::tcp;
using engine::Log;

namespace {
// The next connection's generation; connections are only made on the main thread.
uint64_t g_lastGeneration = 0;

// SO_RCVTIMEO / SO_SNDTIMEO as an Asio socket option.
template <int NAME>
class TimeoutOption {
public:
    explicit TimeoutOption(int milliseconds) : m_value{milliseconds / 1000, (milliseconds % 1000) * 1000} {}
    template <class Protocol>
    int level(const Protocol&) const { return SOL_SOCKET; }
    template <class Protocol>
    int name(const Protocol&) const { return NAME; }
    template <class Protocol>
    const void* data(const Protocol&) const { return &m_value; }
    template <class Protocol>
    size_t size(const Protocol&) const { return sizeof(m_value); }

private:
    timeval m_value;
};
constexpr int TIMEOUT_MS = 1000;
}  // namespace

struct SocketClient::Connection {
    Connection(asio::io_context& io, uint64_t gen) : socket(io), generation(gen) {}

    tcp::socket socket;  // I/O thread only
    const uint64_t generation;
    std::atomic<bool> connected{false};  // written on the I/O thread, read on the main thread
    bool closed = false;                 // I/O thread: closed locally or ended
    FrameDecoder decoder;                // I/O thread
    std::deque<Bytes> outgoing;          // I/O thread: messages waiting; the front is being written
};

SocketClient::SocketClient()
    : m_work(asio::make_work_guard(m_io)),
      byteBuffer(std::make_unique<std::array<uint8_t, MAX_READ>>()) {}

SocketClient::~SocketClient() {
    Close();
    m_work.reset();  // run() returns once the closed connection's completions have run
    if (m_thread.joinable()) m_thread.join();
}

void SocketClient::StartThread() {
    if (!m_thread.joinable()) m_thread = std::thread([this] { m_io.run(); });
}

void SocketClient::ConnectServer(const std::string& host, int32_t port) {
    Close();
    std::error_code ec;
    tcp::resolver resolver(m_io);
    const tcp::resolver::results_type addresses =
        resolver.resolve(host, std::to_string(port), tcp::resolver::numeric_service, ec);
    if (addresses.empty()) {
        // A name that is not found resolves to no address; other failures are start errors.
        if (!ec || ec == asio::error::host_not_found || ec == asio::error::host_not_found_try_again ||
            ec == asio::error::no_data) {
            Log::Error("host invalid");
            return;
        }
    }
    auto conn = std::make_shared<Connection>(m_io, ++g_lastGeneration);
    client = conn;
    m_currentGeneration = conn->generation;
    if (ec) {
        Close();
        Log::Error(ec.message());
        NetworkManager::AddEvent(Protocal::Exception, ec.message(), nullptr, conn->generation);
        return;
    }
    // Only addresses of the first one's family, as the connection object is made for that family.
    const auto family = addresses.begin()->endpoint().protocol();
    std::vector<tcp::endpoint> endpoints;
    for (const auto& entry : addresses)
        if (entry.endpoint().protocol() == family) endpoints.push_back(entry.endpoint());
    StartThread();
    asio::post(m_io, [this, conn, endpoints = std::move(endpoints)] {
        if (conn->closed) return;
        asio::async_connect(conn->socket, endpoints,
                            [this, conn](const std::error_code& error, const tcp::endpoint&) {
                                if (!error) conn->connected = true;
                                OnConnect(conn);
                            });
    });
}

void SocketClient::OnConnect(const std::shared_ptr<Connection>& conn) {
    if (conn->closed) return;
    if (!conn->connected) {
        NetworkManager::AddEvent(Protocal::ConnectFailed, std::string("connect failed"), nullptr,
                                 conn->generation);
        return;
    }
    std::error_code ignored;
    conn->socket.set_option(tcp::no_delay(true), ignored);
    conn->socket.set_option(TimeoutOption<SO_RCVTIMEO>(TIMEOUT_MS), ignored);
    conn->socket.set_option(TimeoutOption<SO_SNDTIMEO>(TIMEOUT_MS), ignored);
    conn->decoder.Reset();
    StartRead(conn);
    NetworkManager::AddEvent(Protocal::Connect, std::string("connect succ"), nullptr, conn->generation);
}

void SocketClient::StartRead(const std::shared_ptr<Connection>& conn) {
    conn->socket.async_read_some(
        asio::buffer(*byteBuffer),
        [this, conn](const std::error_code& ec, size_t count) { OnRead(conn, ec, count); });
}

void SocketClient::OnRead(const std::shared_ptr<Connection>& conn, const std::error_code& ec,
                          size_t count) {
    if (conn->closed) return;  // closed locally: the loop ends silently
    if (ec == asio::error::eof || (!ec && count < 1)) {
        Log::Warning(" byte read  <1");
        Log::Warning("close ======");
        OnDisconnected(conn, "bytesRead < 1");
        return;
    }
    if (ec) {
        OnDisconnected(conn, ec.message());
        return;
    }
    try {
        OnReceive(conn, count);
    } catch (const std::exception& e) {
        OnDisconnected(conn, e.what());
        return;
    }
    byteBuffer->fill(0);
    StartRead(conn);
}

void SocketClient::OnReceive(const std::shared_ptr<Connection>& conn, size_t length) {
    conn->decoder.OnReceive(byteBuffer->data(), length, [&](Bytes payload) {
        // The payload vector moves into the buffer: no copy beyond the decoder's one.
        auto buffer = std::make_shared<ByteBuffer>(std::optional<Bytes>(std::move(payload)));
        NetworkManager::AddEvent(Protocal::RecvData, std::move(buffer), nullptr, conn->generation);
    });
}

void SocketClient::OnDisconnected(const std::shared_ptr<Connection>& conn, const std::string& msg) {
    Close(*conn);
    NetworkManager::AddEvent(Protocal::Disconnect, msg, nullptr, conn->generation);
}

void SocketClient::SendMessage(ByteBuffer& buffer) {
    WriteMessage(buffer.ToBytes());
    buffer.Close();
}

void SocketClient::WriteMessage(Bytes message) {
    if (!isConnected()) {
        Log::Error("client.connected----->>false");
        return;
    }
    asio::post(m_io, [this, conn = client, message = std::move(message)]() mutable {
        if (conn->closed) return;
        conn->outgoing.push_back(std::move(message));
        if (conn->outgoing.size() == 1) StartWrite(conn);
    });
}

void SocketClient::StartWrite(const std::shared_ptr<Connection>& conn) {
    asio::async_write(conn->socket, asio::buffer(conn->outgoing.front()),
                      [this, conn](const std::error_code& ec, size_t) {
                          if (ec && !conn->closed) Log::Error("OnWrite--->>>" + ec.message());
                          conn->outgoing.pop_front();
                          if (!conn->outgoing.empty() && !conn->closed) StartWrite(conn);
                      });
}

void SocketClient::OnRemove() { Close(); }

void SocketClient::Close(Connection& conn) {
    conn.closed = true;
    conn.connected = false;
    std::error_code ignored;
    if (conn.socket.is_open()) conn.socket.close(ignored);
}

void SocketClient::Close() {
    m_currentGeneration = 0;
    if (!client) return;
    std::shared_ptr<Connection> conn = std::move(client);
    // IsConnected turns false at once; the socket itself is closed on the I/O thread.
    conn->connected = false;
    if (m_thread.joinable())
        asio::post(m_io, [conn] { Close(*conn); });
    else
        Close(*conn);
}

bool SocketClient::isConnected() const { return client && client->connected; }

bool SocketClient::IsCurrent(uint64_t generation) const {
    return generation == 0 || generation == m_currentGeneration;
}

}  // namespace keel::shell
