#pragma once
// A test game server on 127.0.0.1: accepts one client at a time and writes, reads and closes on
// the test's thread. Every wait is bounded (5 s), so a client that never comes fails the test
// instead of hanging it.

#include <gtest/gtest.h>
#include <poll.h>

#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <cstdint>
#include <optional>
#include <vector>

namespace keel::testing {

class LoopbackServer {
public:
    static constexpr int WAIT_MS = 5000;

    LoopbackServer() : m_acceptor(m_io, {asio::ip::make_address("127.0.0.1"), 0}) {
        m_acceptor.non_blocking(true);
    }
    int port() const { return m_acceptor.local_endpoint().port(); }

    // Takes the next client waiting; false when none came in time.
    bool Accept() {
        if (!Wait(m_acceptor.native_handle(), POLLIN)) return false;
        m_peer.emplace(m_io);
        m_acceptor.accept(*m_peer);
        m_peer->set_option(asio::ip::tcp::no_delay(true));
        return true;
    }
    // Writes all of bytes to the current client.
    void Write(const std::vector<uint8_t>& bytes) { asio::write(*m_peer, asio::buffer(bytes)); }
    // Reads exactly n bytes (fewer when the client closes or nothing comes in time).
    std::vector<uint8_t> Read(size_t n) {
        std::vector<uint8_t> out;
        std::vector<uint8_t> chunk(n);
        while (out.size() < n && Wait(m_peer->native_handle(), POLLIN)) {
            std::error_code ec;
            const size_t got = m_peer->read_some(asio::buffer(chunk.data(), n - out.size()), ec);
            if (ec || got == 0) break;
            out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<long>(got));
        }
        return out;
    }
    // True once the client has closed its end (a read finds the end of the stream).
    bool ClientClosed() {
        uint8_t chunk[4096];
        while (Wait(m_peer->native_handle(), POLLIN)) {
            std::error_code ec;
            m_peer->read_some(asio::buffer(chunk), ec);
            if (ec) return ec == asio::error::eof || ec == asio::error::connection_reset;
        }
        return false;
    }
    void Close() { m_peer.reset(); }

private:
    static bool Wait(int fd, short events) {
        pollfd p{fd, events, 0};
        return ::poll(&p, 1, WAIT_MS) == 1;
    }

    asio::io_context m_io;
    asio::ip::tcp::acceptor m_acceptor;
    std::optional<asio::ip::tcp::socket> m_peer;
};

}  // namespace keel::testing
