#pragma once
// FaultServer: an HTTP/1.1 server on 127.0.0.1 for tests that serves a folder and, per path,
// misbehaves on purpose: an error status, a truncated body, a connection reset, a stall, or a
// body trickled out slower than a client's limit.
//
//   FaultServer server(dir);                                  // listens on a port the OS picks
//   server.Set("/files.txt", FaultRule::Truncate(10));       // Content-Length, 10 bytes, close
//   auto op = SendWebRequest({.url = server.Url("/files.txt")});
//
// Every wait is bounded (at most WAIT_CAP) and ends early when the server stops; connections
// are bounded in count. Set/Clear and the counters: any thread. The destructor stops and joins.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace keel::testing {

struct FaultRule {
    enum Kind { None, Status, Truncate, Reset, Stall, Slow };
    Kind kind = None;
    int status = 200;
    size_t bytes = 0;  // Truncate/Stall: body bytes sent first
    std::chrono::milliseconds pause{0};  // Stall: the silence; Slow: the pause per byte

    static FaultRule ErrorStatus(int status) { return {Status, status}; }
    // Sends the headers with the full Content-Length, then bytes of the body, then closes.
    static FaultRule Truncated(size_t bytes) { return {Truncate, 200, bytes}; }
    // Reads the request and resets the connection without answering.
    static FaultRule ConnectionReset() { return {Reset}; }
    // Sends the headers and bytes of the body, then nothing for pause, then closes.
    static FaultRule Stalled(size_t bytes, std::chrono::milliseconds pause) { return {Stall, 200, bytes, pause}; }
    // Sends the body one byte every pause.
    static FaultRule Trickle(std::chrono::milliseconds pause) { return {Slow, 200, 0, pause}; }
};

class FaultServer {
public:
    static constexpr std::chrono::seconds WAIT_CAP{10};
    static constexpr int MAX_CONNECTIONS = 256;

    explicit FaultServer(std::filesystem::path root);
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    int port() const { return m_port; }
    std::string Url(const std::string& path) const;

    void Set(const std::string& path, FaultRule rule);
    void Clear(const std::string& path);
    // Requests seen for a path (faulty or not), and the most connections open at once.
    int Requests(const std::string& path) const;
    int maxConnections() const { return m_maxOpen; }

private:
    void Accept();
    void Serve(int fd);
    // Answers one request; false when the connection is to close.
    bool Answer(int fd, const std::string& method, const std::string& path, bool keepAlive);
    bool Wait(std::chrono::milliseconds pause);  // false when the server is stopping

    std::filesystem::path m_root;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_acceptor;
    mutable std::mutex m_lock;
    std::condition_variable m_stopping;
    bool m_stop = false;
    std::map<std::string, FaultRule> m_rules;
    std::map<std::string, int> m_requests;
    std::vector<int> m_openFds;
    std::vector<std::thread> m_connections;
    int m_open = 0;
    std::atomic<int> m_maxOpen{0};
};

}  // namespace keel::testing
