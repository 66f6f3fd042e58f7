#pragma once
// Web requests. STAND-IN until the libcurl service lands: file URLs only, read on the worker pool.
//
//   auto op = SendWebRequest({.url = "file:///data/version.txt"});
//   Result<WebResponse> r = co_await Await(op);
//
// Main thread.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/async_operation.h"

namespace keel::engine {

struct WebRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    size_t maxBodyBytes = 0;
    double timeoutSeconds = 0;
};

struct WebResponse {
    long status = 0;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

std::shared_ptr<AsyncResult<WebResponse>> SendWebRequest(WebRequest request);

}  // namespace keel::engine
