#pragma once
// SocketClient: the one TCP connection to the game server. Resolves the host, connects
// asynchronously, reads continuously and cuts the stream into frames (FrameDecoder), and writes
// the scripts' messages as they are. It never calls scripts: every outcome is posted to
// NetworkManager's event queue (Protocal codes), stamped with the connection's generation.
//
//   SocketClient socket;
//   socket.ConnectServer("127.0.0.1", 9000);   // Connect (101) or ConnectFailed (104) follows
//   socket.SendMessage(buffer);                // buffer is closed afterwards, sent or not
//   socket.OnRemove();                         // closes without an event
//
// Threads: the public operations are for the main thread. Completions run on the client's own
// I/O thread, which alone touches the sockets, the read buffer and the decoder; the main thread
// hands work to it by posting, and reads the connected state through an atomic. The only lock
// shared with the main thread is the event queue's.
// Each ConnectServer closes the previous connection first and starts a new generation: events of
// a closed or replaced connection are not dispatched (IsCurrent).

#include <asio/io_context.hpp>
#include <asio/executor_work_guard.hpp>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "shell/net/byte_buffer.h"

namespace keel::shell {

class SocketClient {
public:
    static constexpr int32_t MAX_READ = 32768;

    SocketClient();
    // Closes the connection and joins the I/O thread.
    ~SocketClient();
    SocketClient(const SocketClient&) = delete;
    SocketClient& operator=(const SocketClient&) = delete;

    // Closes any current connection, resolves host on the calling thread and starts connecting.
    // "host invalid" (error) when host resolves to nothing; other start errors are logged and
    // posted as Exception (102).
    void ConnectServer(const std::string& host, int32_t port);
    // WriteMessage(buffer.ToBytes()), then buffer.Close().
    void SendMessage(ByteBuffer& buffer);
    // Sends the bytes as they are; logs "client.connected----->>false" and drops them when
    // not connected.
    void WriteMessage(Bytes message);
    // Closes the connection; posts nothing, and events it had queued are not dispatched.
    void OnRemove();
    bool isConnected() const;
    void SendConnect() {}

    // Whether an event stamped with generation may reach the scripts: 0 (not from a socket) or
    // the current connection's.
    bool IsCurrent(uint64_t generation) const;

private:
    struct Connection;

    void StartThread();
    // I/O thread: the completions of the connection conn.
    void OnConnect(const std::shared_ptr<Connection>& conn);
    void StartRead(const std::shared_ptr<Connection>& conn);
    void OnRead(const std::shared_ptr<Connection>& conn, const std::error_code& ec, size_t count);
    void OnReceive(const std::shared_ptr<Connection>& conn, size_t length);
    void StartWrite(const std::shared_ptr<Connection>& conn);
    void OnDisconnected(const std::shared_ptr<Connection>& conn, const std::string& msg);
    // I/O thread: closes conn's socket if open and marks it gone.
    static void Close(Connection& conn);
    // Main thread: hands the close of the current connection to the I/O thread and forgets it.
    void Close();

    asio::io_context m_io;
    asio::executor_work_guard<asio::io_context::executor_type> m_work;
    std::thread m_thread;
    // The current connection (main thread); its completions hold their own reference.
    std::shared_ptr<Connection> client;
    uint64_t m_currentGeneration = 0;  // main thread; 0 when there is no connection
    // The read buffer, reused for every read of every connection (I/O thread).
    std::unique_ptr<std::array<uint8_t, MAX_READ>> byteBuffer;
};

}  // namespace keel::shell
