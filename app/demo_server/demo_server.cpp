// The demo game server: accepts connections, cuts each client's stream into frames and answers
// every message with one frame.
#include "app/demo_server/demo_server.h"

#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

namespace keel::app {
namespace {

using asio::ip::tcp;

void PutShort(std::string& out, size_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// A whole frame: the payload's length, the message id, then the body.
std::string Frame(uint16_t id, std::string_view body) {
    std::string out;
    PutShort(out, body.size() + 2);
    PutShort(out, id);
    out.append(body);
    return out;
}

// A frame whose body is one text (its byte count, then its bytes).
std::string TextFrame(uint16_t id, std::string_view text) {
    std::string body;
    PutShort(body, text.size());
    body.append(text);
    return Frame(id, body);
}

// Reads a protocol-buffer varint at pos; nullopt when the bytes end first or it runs too long.
std::optional<uint64_t> ReadVarint(std::string_view bytes, size_t& pos) {
    uint64_t value = 0;
    for (int shift = 0; shift < 64 && pos < bytes.size(); shift += 7) {
        const auto byte = static_cast<uint8_t>(bytes[pos++]);
        value |= static_cast<uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return value;
    }
    return std::nullopt;
}

// The name (field 1) of a Login message; nullopt when the message is malformed. Other fields
// are skipped by their wire type.
std::optional<std::string> LoginName(std::string_view bytes) {
    std::string name;
    size_t pos = 0;
    while (pos < bytes.size()) {
        const std::optional<uint64_t> key = ReadVarint(bytes, pos);
        if (!key) return std::nullopt;
        const uint64_t field = *key >> 3;
        switch (*key & 7) {
            case 0:
                if (!ReadVarint(bytes, pos)) return std::nullopt;
                break;
            case 1:
            case 5: {
                const size_t size = (*key & 7) == 1 ? 8 : 4;
                if (bytes.size() - pos < size) return std::nullopt;
                pos += size;
                break;
            }
            case 2: {
                const std::optional<uint64_t> size = ReadVarint(bytes, pos);
                if (!size || *size > bytes.size() - pos) return std::nullopt;
                if (field == 1) name.assign(bytes.substr(pos, *size));
                pos += *size;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return name;
}

class Session : public std::enable_shared_from_this<Session> {
public:
    using Closed = std::function<void(Session*)>;

    Session(tcp::socket socket, const DemoServerOptions& options, Closed closed)
        : m_socket(std::move(socket)), m_options(options), m_closed(std::move(closed)) {
        std::error_code ec;
        const tcp::endpoint peer = m_socket.remote_endpoint(ec);
        m_peer = ec ? std::string("?") : peer.address().to_string() + ":" + std::to_string(peer.port());
    }

    void Begin() {
        m_socket.set_option(tcp::no_delay(true));
        Log("connected");
        ReadHeader();
    }
    void Close() {
        std::error_code ignored;
        m_socket.close(ignored);
    }

private:
    void ReadHeader() {
        asio::async_read(m_socket, asio::buffer(m_header),
                         [self = shared_from_this()](std::error_code ec, size_t) {
                             if (ec) return self->End();
                             self->m_payload.resize(self->m_header[0] | (self->m_header[1] << 8));
                             self->ReadPayload();
                         });
    }
    void ReadPayload() {
        asio::async_read(m_socket, asio::buffer(m_payload),
                         [self = shared_from_this()](std::error_code ec, size_t) {
                             if (ec) return self->End();
                             self->Send(self->Answer(self->m_payload));
                             self->ReadHeader();
                         });
    }

    std::string Answer(std::string_view payload) {
        if (payload.size() < 2) return TextFrame(DemoMessage::Error, "a message needs an id");
        const auto id = static_cast<uint16_t>(static_cast<uint8_t>(payload[0]) |
                                              (static_cast<uint8_t>(payload[1]) << 8));
        const std::string_view body = payload.substr(2);
        switch (id) {
            case DemoMessage::Login: {
                const std::optional<std::string> name = LoginName(body);
                if (!name || name->empty() || name->size() > DemoServer::MAX_NAME)
                    return TextFrame(DemoMessage::Error, "bad login");
                m_name = *name;
                Log("logged in as " + m_name);
                return TextFrame(DemoMessage::Login, "welcome, " + m_name);
            }
            case DemoMessage::Echo:
                if (m_name.empty()) return TextFrame(DemoMessage::Error, "log in first");
                return Frame(DemoMessage::Echo, body);
            default:
                return TextFrame(DemoMessage::Error, "unknown message " + std::to_string(id));
        }
    }

    // Queues a frame; one write is outstanding at a time, so frames go out whole and in order.
    void Send(std::string frame) {
        m_outbox.push_back(std::move(frame));
        if (m_outbox.size() == 1) WriteNext();
    }
    void WriteNext() {
        asio::async_write(m_socket, asio::buffer(m_outbox.front()),
                          [self = shared_from_this()](std::error_code ec, size_t) {
                              if (ec) return self->Close();  // the read side reports the end
                              self->m_outbox.pop_front();
                              if (!self->m_outbox.empty()) self->WriteNext();
                          });
    }

    void End() {
        if (m_ended) return;
        m_ended = true;
        Close();
        Log("closed");
        m_closed(this);
    }
    void Log(const std::string& what) {
        if (m_options.log) m_options.log("demo server: " + m_peer + " " + what);
    }

    tcp::socket m_socket;
    const DemoServerOptions& m_options;
    Closed m_closed;
    std::string m_peer;
    std::array<uint8_t, 2> m_header{};
    std::string m_payload;
    std::deque<std::string> m_outbox;
    std::string m_name;  // empty until a login
    bool m_ended = false;
};

}  // namespace

struct DemoServer::Impl {
    explicit Impl(const DemoServerOptions& options) : options(options), acceptor(io) {}

    void Accept() {
        acceptor.async_accept([this](std::error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
            if (!ec) {
                auto session = std::make_shared<Session>(std::move(socket), options,
                                                         [this](Session* s) { sessions.erase(s); });
                sessions.insert(session.get());
                session->Begin();
            }
            Accept();
        });
    }

    const DemoServerOptions& options;
    asio::io_context io;
    tcp::acceptor acceptor;
    // The open sessions, owned by their pending operations; touched on the server's thread only.
    std::set<Session*> sessions;
    std::thread thread;
};

DemoServer::DemoServer(DemoServerOptions options) : m_options(std::move(options)) {}

DemoServer::~DemoServer() { Stop(); }

bool DemoServer::Start(std::string* error) {
    auto impl = std::make_unique<Impl>(m_options);
    std::error_code ec;
    const asio::ip::address address = asio::ip::make_address(m_options.host, ec);
    if (ec) {
        *error = "not an IP address: " + m_options.host;
        return false;
    }
    const tcp::endpoint endpoint(address, m_options.port);
    tcp::acceptor& acceptor = impl->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        *error = "cannot listen on " + m_options.host + " port " + std::to_string(m_options.port) +
                 ": " + ec.message();
        return false;
    }
    m_port = impl->acceptor.local_endpoint().port();
    impl->Accept();
    Impl* raw = impl.get();
    impl->thread = std::thread([raw] { raw->io.run(); });
    m_impl = std::move(impl);
    return true;
}

void DemoServer::Stop() {
    if (!m_impl) return;
    // Closing on the server's thread aborts every pending operation; run() returns once none
    // is left.
    asio::post(m_impl->io, [impl = m_impl.get()] {
        std::error_code ignored;
        impl->acceptor.close(ignored);
        for (Session* session : impl->sessions) session->Close();
    });
    m_impl->thread.join();
    m_impl.reset();
}

}  // namespace keel::app
