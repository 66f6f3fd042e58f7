#pragma once
// Web requests: http, https (verified against the system's trust store) and file URLs, run by
// one client thread that reuses connections, speaks HTTP/2 where offered and caps connections
// per host, queueing the rest. Main thread; the caller owns the returned operation.
//
//   auto op = SendWebRequest({.url = "https://cdn.example.org/v1/files.txt"});
//   Result<WebResponse> r = co_await Await(op);   // r->status, r->body
//
// Any HTTP status (404 included) is Done; a transport failure (no connection, reset, truncated
// body, body over the limit, timeout, stall, missing local file) is Failed with the client's
// text. A file URL that reads gives 200. Cancel() aborts the transfer. Engine shutdown stops
// the client: requests still running fail (StatusCode::Cancelled) on the next frame, if any.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/async_operation.h"

namespace keel::engine {

// In a routine, build the request in a named variable: g++ 12 destroys an aggregate temporary
// inside a co_await expression twice.
struct WebRequest {
    std::string method = "GET";  // GET, HEAD, POST, PUT, DELETE, ...
    std::string url{};
    std::vector<std::pair<std::string, std::string>> headers{};
    std::string body{};       // the raw upload body
    size_t maxBodyBytes = 0;  // 0: the service default
    double timeoutSeconds = 0;  // the whole transfer; 0: none (a stall still ends it)
};

struct WebResponse {
    long status = 0;
    std::string body{};  // the bytes as received (UTF-8 text for text resources)
    std::vector<std::pair<std::string, std::string>> headers{};  // of the final response
};

struct WebRequestSettings {
    int maxConnectionsPerHost = 8;
    size_t maxBodyBytes = size_t{256} << 20;
    // A transfer that receives nothing for this long fails ("stalled"); 0: never.
    double stallSeconds = 60;

    // The settings of requests started from now on (the connection cap applies at once).
    // Main thread.
    static void Set(const WebRequestSettings& settings);
    static WebRequestSettings Current();
};

// Requests with a bad method or a header holding a line break fail with InvalidArgument;
// unsupported or malformed URLs too. Without a running engine the request fails at once.
std::shared_ptr<AsyncResult<WebResponse>> SendWebRequest(WebRequest request);

}  // namespace keel::engine
