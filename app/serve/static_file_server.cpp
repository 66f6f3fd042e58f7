// The static file server over cpp-httplib: path checks, file bodies read in chunks, ranges.
#include "app/serve/static_file_server.h"

#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <thread>

namespace keel::app {
namespace fs = std::filesystem;
namespace {

constexpr size_t CHUNK = 64 * 1024;

std::string ContentType(const fs::path& file) {
    static const std::pair<const char*, const char*> TYPES[] = {
        {".txt", "text/plain; charset=utf-8"}, {".json", "application/json"},
        {".html", "text/html; charset=utf-8"}, {".lua", "text/plain; charset=utf-8"},
        {".png", "image/png"},                 {".jpg", "image/jpeg"},
    };
    std::string ext = file.extension().string();
    for (const auto& [e, type] : TYPES)
        if (ext == e) return type;
    return "application/octet-stream";
}

// The relative path of a request inside the root; empty when it is refused.
fs::path Relative(const std::string& requestPath) {
    if (requestPath.empty() || requestPath[0] != '/') return {};
    fs::path out;
    size_t start = 1;
    while (start <= requestPath.size()) {
        size_t end = std::min(requestPath.find('/', start), requestPath.size());
        std::string segment = requestPath.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == ".." ||
            segment.find_first_of(std::string("\\\0", 2)) != std::string::npos)
            return {};
        out /= segment;
        start = end + 1;
    }
    return out;
}

bool Inside(const fs::path& root, const fs::path& file) {
    auto r = root.begin(), f = file.begin();
    for (; r != root.end(); ++r, ++f)
        if (f == file.end() || *r != *f) return false;
    return true;
}

}  // namespace

struct StaticFileServer::Impl {
    httplib::Server server;
    std::thread thread;
    fs::path root;  // canonical

    void Serve(const httplib::Request& req, httplib::Response& res) const {
        fs::path rel = Relative(req.path);
        std::error_code ec;
        fs::path file = rel.empty() ? fs::path() : fs::canonical(root / rel, ec);
        if (rel.empty() || (!ec && !Inside(root, file))) {
            res.status = 403;
            res.set_content("forbidden\n", "text/plain");
            return;
        }
        uintmax_t size = ec ? 0 : fs::file_size(file, ec);
        if (ec || !fs::is_regular_file(file)) {
            res.status = 404;
            res.set_content("not found\n", "text/plain");
            return;
        }
        auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
        res.set_content_provider(
            static_cast<size_t>(size), ContentType(file),
            [in](size_t offset, size_t length, httplib::DataSink& sink) {
                std::vector<char> buffer(std::min(length, CHUNK));
                in->seekg(static_cast<std::streamoff>(offset));
                in->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                std::streamsize got = in->gcount();
                if (got <= 0) return false;
                return sink.write(buffer.data(), static_cast<size_t>(got));
            });
    }
};

StaticFileServer::StaticFileServer(StaticServerOptions options) : m_options(std::move(options)) {}

StaticFileServer::~StaticFileServer() {
    Stop();
}

bool StaticFileServer::Start(std::string* error) {
    std::error_code ec;
    fs::path root = fs::canonical(m_options.root, ec);
    if (ec || !fs::is_directory(root)) {
        *error = "not a folder: " + m_options.root.string();
        return false;
    }
    m_impl = std::make_unique<Impl>();
    m_impl->root = root;
    httplib::Server& s = m_impl->server;
    s.set_tcp_nodelay(true);
    s.set_keep_alive_max_count(100000);
    s.new_task_queue = [] {
        return new httplib::ThreadPool(std::max(16u, std::thread::hardware_concurrency()));
    };
    Impl* impl = m_impl.get();
    s.Get(".*", [impl](const httplib::Request& req, httplib::Response& res) { impl->Serve(req, res); });
    m_port = m_options.port == 0 ? s.bind_to_any_port(m_options.host)
                                 : (s.bind_to_port(m_options.host, m_options.port) ? m_options.port : -1);
    if (m_port <= 0) {
        *error = "unable to listen on " + m_options.host + ":" + std::to_string(m_options.port);
        m_impl.reset();
        m_port = 0;
        return false;
    }
    m_impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
    for (int i = 0; i < 5000 && !s.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void StaticFileServer::Stop() {
    if (!m_impl) return;
    m_impl->server.stop();
    m_impl->thread.join();
    m_impl.reset();
}

std::string StaticFileServer::url() const {
    bool v6 = m_options.host.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + m_options.host + "]" : m_options.host) + ":" +
           std::to_string(m_port) + "/";
}

}  // namespace keel::app
