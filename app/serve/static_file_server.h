#pragma once
// StaticFileServer: serves one folder over HTTP (GET and HEAD, byte ranges, keep-alive) for
// development update servers; production uses any static host or CDN.
//
//   StaticFileServer server({.root = "build/content/demo/server", .port = 0});
//   if (!server.Start(&error)) ...;        // port 0: the system picks one
//   std::string base = server.url();       // "http://127.0.0.1:41234/"
//
// Paths that leave the folder (".." or "." segments, backslashes, NULs, links pointing outside)
// are refused with 403; folders and missing files are 404. Start, Stop and the destructor from
// one thread; requests are served on the server's own threads. The server reads the folder only.

#include <filesystem>
#include <memory>
#include <string>

namespace keel::app {

struct StaticServerOptions {
    std::filesystem::path root;
    std::string host = "127.0.0.1";
    int port = 8080;  // 0: any free port
};

class StaticFileServer {
public:
    explicit StaticFileServer(StaticServerOptions options);
    ~StaticFileServer();  // stops
    StaticFileServer(const StaticFileServer&) = delete;
    StaticFileServer& operator=(const StaticFileServer&) = delete;

    // Binds and serves in the background; false with *error when the folder or address is bad.
    bool Start(std::string* error);
    // Closes the listening socket and open connections and waits for the serving threads.
    void Stop();

    int port() const { return m_port; }
    // The base URL, ending in '/'.
    std::string url() const;

private:
    struct Impl;
    StaticServerOptions m_options;
    int m_port = 0;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace keel::app
