// The fault-injecting test server: one thread per connection, plain sockets, loopback only.
#include "tests/support/fault_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace keel::testing {
namespace {

constexpr size_t MAX_HEADER = 16 * 1024;

bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string Head(int status, size_t length, bool keepAlive) {
    return "HTTP/1.1 " + std::to_string(status) + " Test\r\nContent-Length: " + std::to_string(length) +
           "\r\nContent-Type: application/octet-stream\r\nConnection: " +
           (keepAlive ? "keep-alive" : "close") + "\r\n\r\n";
}

}  // namespace

FaultServer::FaultServer(std::filesystem::path root) : m_root(std::move(root)) {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listen, 512) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("FaultServer: unable to listen on 127.0.0.1");
    m_port = ntohs(addr.sin_port);
    m_acceptor = std::thread([this] { Accept(); });
}

FaultServer::~FaultServer() {
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
        for (int fd : m_openFds) ::shutdown(fd, SHUT_RDWR);
    }
    m_stopping.notify_all();
    ::shutdown(m_listen, SHUT_RDWR);
    m_acceptor.join();
    ::close(m_listen);
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(m_lock);
        connections.swap(m_connections);
    }
    for (std::thread& t : connections) t.join();
}

std::string FaultServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void FaultServer::Set(const std::string& path, FaultRule rule) {
    std::lock_guard lock(m_lock);
    m_rules[path] = rule;
}

void FaultServer::Clear(const std::string& path) {
    std::lock_guard lock(m_lock);
    m_rules.erase(path);
}

int FaultServer::Requests(const std::string& path) const {
    std::lock_guard lock(m_lock);
    auto it = m_requests.find(path);
    return it == m_requests.end() ? 0 : it->second;
}

void FaultServer::Accept() {
    for (;;) {
        int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;  // the listening socket was shut down
        std::lock_guard lock(m_lock);
        if (m_stop || m_open >= MAX_CONNECTIONS) {
            ::close(fd);
            if (m_stop) return;
            continue;
        }
        timeval timeout{static_cast<time_t>(WAIT_CAP.count()), 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        m_openFds.push_back(fd);
        m_maxOpen = std::max(m_maxOpen.load(), ++m_open);
        m_connections.emplace_back([this, fd] { Serve(fd); });
    }
}

void FaultServer::Serve(int fd) {
    std::string buffer;
    char chunk[4096];
    for (bool open = true; open;) {
        size_t end;
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos && buffer.size() < MAX_HEADER) {
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) {
                open = false;
                break;
            }
            buffer.append(chunk, static_cast<size_t>(n));
        }
        if (!open || end == std::string::npos) break;
        std::istringstream head(buffer.substr(0, end));
        buffer.erase(0, end + 4);
        std::string method, target, version, line;
        head >> method >> target >> version;
        std::getline(head, line);
        bool keepAlive = version == "HTTP/1.1";
        size_t bodyLength = 0;
        while (std::getline(head, line)) {
            std::string l = Lower(line);
            if (l.starts_with("connection:")) keepAlive = l.find("close") == std::string::npos;
            if (l.starts_with("content-length:")) bodyLength = std::stoul(l.substr(15));
        }
        while (buffer.size() < bodyLength) {  // the upload is read and dropped
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            buffer.append(chunk, static_cast<size_t>(n));
        }
        buffer.erase(0, std::min(bodyLength, buffer.size()));
        open = Answer(fd, method, target.substr(0, target.find('?')), keepAlive) && keepAlive;
    }
    std::lock_guard lock(m_lock);
    m_openFds.erase(std::find(m_openFds.begin(), m_openFds.end(), fd));
    --m_open;
    ::close(fd);
}

bool FaultServer::Answer(int fd, const std::string& method, const std::string& path, bool keepAlive) {
    FaultRule rule;
    {
        std::lock_guard lock(m_lock);
        ++m_requests[path];
        if (auto it = m_rules.find(path); it != m_rules.end()) rule = it->second;
    }
    if (rule.kind == FaultRule::Reset) {
        linger hard{1, 0};  // close sends RST instead of FIN
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        return false;
    }
    if (rule.kind == FaultRule::Status) {
        std::string body = "status " + std::to_string(rule.status) + "\n";
        return SendAll(fd, Head(rule.status, body.size(), keepAlive) + (method == "HEAD" ? "" : body));
    }
    std::string body;
    bool found = path.find("..") == std::string::npos && !path.empty() && path[0] == '/' &&
                 std::filesystem::is_regular_file(m_root / path.substr(1));
    if (found) {
        std::ifstream in(m_root / path.substr(1), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        body = s.str();
    } else {
        body = "not found\n";
    }
    int status = found ? 200 : 404;
    if (!SendAll(fd, Head(status, body.size(), keepAlive))) return false;
    if (method == "HEAD") return true;
    switch (rule.kind) {
        case FaultRule::Truncate:
            SendAll(fd, std::string_view(body).substr(0, std::min(rule.bytes, body.size())));
            return false;
        case FaultRule::Stall:
            SendAll(fd, std::string_view(body).substr(0, std::min(rule.bytes, body.size())));
            Wait(rule.pause);
            return false;
        case FaultRule::Slow:
            for (char c : body)
                if (!SendAll(fd, std::string_view(&c, 1)) || !Wait(rule.pause)) return false;
            return true;
        default: return SendAll(fd, body);
    }
}

bool FaultServer::Wait(std::chrono::milliseconds pause) {
    std::unique_lock lock(m_lock);
    auto bounded = std::min<std::chrono::milliseconds>(pause, WAIT_CAP);
    return !m_stopping.wait_for(lock, bounded, [this] { return m_stop; });
}

}  // namespace keel::testing
