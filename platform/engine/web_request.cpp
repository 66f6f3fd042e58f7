// Web requests: STAND-IN reading file URLs on the worker pool.
#include "platform/engine/web_request.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/engine/worker_pool.h"

namespace keel::engine {

std::shared_ptr<AsyncResult<WebResponse>> SendWebRequest(WebRequest request) {
    return RunOnWorker<WebResponse>([url = request.url]() -> WebResponse {
        if (!url.starts_with("file://")) throw std::runtime_error("only file URLs: " + url);
        std::ifstream in(url.substr(7), std::ios::binary);
        if (!in) throw std::runtime_error("cannot open " + url + ": " + std::strerror(errno));
        std::ostringstream s;
        s << in.rdbuf();
        return {200, s.str(), {}};
    });
}

}  // namespace keel::engine
