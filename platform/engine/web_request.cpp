// The web client: one thread driving libcurl's multi interface, fed through a locked inbox and
// woken by curl_multi_wakeup; results go to the main thread through each request's completer.
#include "platform/engine/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/engine/engine.h"
#include "platform/engine/subsystem.h"

namespace keel::engine {
namespace {

constexpr size_t RESERVE_CAP = size_t{16} << 20;

WebRequestSettings& Settings() {
    static WebRequestSettings settings;
    return settings;
}

// One request as the client thread runs it.
struct Transfer {
    uint64_t id = 0;
    WebRequest request;
    AsyncCompleter<WebResponse> done;
    WebResponse response;
    size_t limit = 0;
    double stallSeconds = 0;
    bool overLimit = false;
    bool stalled = false;
    curl_off_t lastBytes = -1;  // received, at the last progress call that saw a change
    std::chrono::steady_clock::time_point lastChange;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char error[CURL_ERROR_SIZE] = {};

    explicit Transfer(AsyncCompleter<WebResponse> d) : done(std::move(d)) {}
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t->response.body.size() + n > t->limit) {
        t->overLimit = true;
        return 0;  // aborts the transfer
    }
    t->response.body.append(data, n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        t->response.headers.clear();  // a new response (after a redirect or 100 Continue)
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
        std::string_view name = line.substr(0, colon), value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        // The body's room at once, so it is not grown by doubling; a claimed length reserves no
        // more than the limit and RESERVE_CAP, since a server may claim what it never sends.
        if (name.size() == 14 && strncasecmp(name.data(), "Content-Length", 14) == 0)
            t->response.body.reserve(std::min({static_cast<size_t>(std::strtoull(std::string(value).c_str(), nullptr, 10)),
                                               t->limit, RESERVE_CAP}));
        t->response.headers.emplace_back(std::string(name), std::string(value));
    }
    return n;
}

// Called at least once a second: progress, and the end of a transfer that went silent.
int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t sent) {
    auto* t = static_cast<Transfer*>(user);
    if (total > 0) t->done.SetProgress(static_cast<float>(now) / static_cast<float>(total));
    auto clock = std::chrono::steady_clock::now();
    if (now + sent != t->lastBytes) {
        t->lastBytes = now + sent;
        t->lastChange = clock;
    } else if (t->stallSeconds > 0 &&
               std::chrono::duration<double>(clock - t->lastChange).count() > t->stallSeconds) {
        t->stalled = true;
        return 1;  // aborts the transfer
    }
    return 0;
}

bool IsToken(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
        return c > 32 && c < 127 && !std::strchr("()<>@,;:\\\"/[]?={}", c);
    });
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Why a request cannot be sent; empty when it can.
std::string Refusal(const WebRequest& r) {
    if (!IsToken(r.method)) return "invalid request method '" + r.method + "'";
    if (r.url.empty() || HasLineBreak(r.url)) return "invalid URL '" + r.url + "'";
    for (const auto& [name, value] : r.headers)
        if (!IsToken(name) || HasLineBreak(value)) return "invalid request header '" + name + "'";
    return {};
}

StatusCode CodeOf(CURLcode result) {
    switch (result) {
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL: return StatusCode::InvalidArgument;
        case CURLE_FILE_COULDNT_READ_FILE: return StatusCode::NotFound;
        default: return StatusCode::Unavailable;
    }
}

class WebClient {
public:
    static WebClient& Instance() {
        static WebClient client;
        return client;
    }
    ~WebClient() { Stop(); }

    // Main thread.
    void Start(std::unique_ptr<Transfer> t) {
        std::lock_guard lock(m_lock);
        if (!m_thread.joinable()) {
            static std::once_flag init;
            std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
            m_multi = curl_multi_init();
            m_stop = false;
            m_settingsChanged = true;
            m_thread = std::thread([this] { Run(); });
        }
        m_incoming.push_back(std::move(t));
        curl_multi_wakeup(m_multi);
    }

    // Any thread.
    void Cancel(uint64_t id) {
        std::lock_guard lock(m_lock);
        if (!m_multi) return;
        m_cancels.push_back(id);
        curl_multi_wakeup(m_multi);
    }

    // The connection cap per host, applied by the client thread. Any thread.
    void SetCap(int cap) {
        std::lock_guard lock(m_lock);
        m_cap = cap;
        m_settingsChanged = true;
        if (m_multi) curl_multi_wakeup(m_multi);
    }

    // Ends every transfer and the thread. Main thread.
    void Stop() {
        {
            std::lock_guard lock(m_lock);
            if (!m_thread.joinable()) return;
            m_stop = true;
            curl_multi_wakeup(m_multi);
        }
        m_thread.join();
        std::lock_guard lock(m_lock);
        m_incoming.clear();
        m_cancels.clear();
        curl_multi_cleanup(m_multi);
        m_multi = nullptr;
    }

    uint64_t NextId() { return ++m_nextId; }

private:
    void Run() {
        for (;;) {
            std::vector<std::unique_ptr<Transfer>> incoming;
            std::vector<uint64_t> cancels;
            int cap = 0;
            {
                std::lock_guard lock(m_lock);
                if (m_stop) break;
                incoming.swap(m_incoming);
                cancels.swap(m_cancels);
                if (m_settingsChanged) cap = m_cap;
                m_settingsChanged = false;
            }
            if (cap > 0) curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(cap));
            for (auto& t : incoming) Add(std::move(t));
            for (uint64_t id : cancels) Drop(id);
            int running = 0;
            curl_multi_perform(m_multi, &running);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(m_multi, &queued))
                if (msg->msg == CURLMSG_DONE) Finish(msg->easy_handle, msg->data.result);
            curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
        }
        for (auto& [easy, t] : m_active) {
            curl_multi_remove_handle(m_multi, easy);
            t->done.Fail("the web client stopped", StatusCode::Cancelled);
        }
        m_active.clear();
        m_byId.clear();
    }

    void Add(std::unique_ptr<Transfer> t) {
        CURL* e = curl_easy_init();
        t->easy = e;
        const WebRequest& r = t->request;
        curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,file");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->limit));
        t->lastChange = std::chrono::steady_clock::now();
        if (r.timeoutSeconds > 0)
            curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeoutSeconds * 1000));
        if (r.method == "HEAD") {
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else if (r.method != "GET" || !r.body.empty()) {
            if (r.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
            if (r.method == "POST" || !r.body.empty()) {
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
                curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
            }
        }
        for (const auto& [name, value] : r.headers)
            t->headers = curl_slist_append(t->headers, (value.empty() ? name + ";" : name + ": " + value).c_str());
        if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
        curl_multi_add_handle(m_multi, e);
        m_byId[t->id] = e;
        m_active[e] = std::move(t);
    }

    void Drop(uint64_t id) {
        auto it = m_byId.find(id);
        if (it == m_byId.end()) return;
        curl_multi_remove_handle(m_multi, it->second);
        m_active.erase(it->second);
        m_byId.erase(it);
    }

    void Finish(CURL* easy, CURLcode result) {
        auto it = m_active.find(easy);
        if (it == m_active.end()) return;
        std::unique_ptr<Transfer> t = std::move(it->second);
        m_active.erase(it);
        m_byId.erase(t->id);
        curl_multi_remove_handle(m_multi, easy);
        if (result == CURLE_OK) {
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &t->response.status);
            const char* scheme = nullptr;
            curl_easy_getinfo(easy, CURLINFO_SCHEME, &scheme);
            if (scheme && std::string_view(scheme) == "FILE") t->response.status = 200;
            t->done.Succeed(std::move(t->response));
        } else if (t->overLimit || result == CURLE_FILESIZE_EXCEEDED) {
            t->done.Fail("the body of " + t->request.url + " is larger than the limit of " +
                             std::to_string(t->limit) + " bytes",
                         StatusCode::Unavailable);
        } else if (t->stalled) {
            t->done.Fail("the transfer of " + t->request.url + " stalled: nothing received for " +
                             std::to_string(t->stallSeconds).substr(0, 4) + " seconds",
                         StatusCode::Unavailable);
        } else {
            std::string text = t->error[0] ? t->error : curl_easy_strerror(result);
            t->done.Fail(text, CodeOf(result));
        }
    }

    std::mutex m_lock;
    std::vector<std::unique_ptr<Transfer>> m_incoming;
    std::vector<uint64_t> m_cancels;
    bool m_stop = false;
    bool m_settingsChanged = false;
    CURLM* m_multi = nullptr;
    std::thread m_thread;
    std::atomic<uint64_t> m_nextId{0};
    // The client thread's own.
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> m_active;
    std::unordered_map<uint64_t, CURL*> m_byId;
    int m_cap = WebRequestSettings{}.maxConnectionsPerHost;
};

// Stops the client thread at engine shutdown; the next request starts it again.
class WebService : public Subsystem {
public:
    WebService() : Subsystem("Web requests", SubsystemOrder::WEB) {}
    void Stop() override { WebClient::Instance().Stop(); }
};

const SubsystemRegistration<WebService> WEB_REGISTERED;

}  // namespace

void WebRequestSettings::Set(const WebRequestSettings& settings) {
    Settings() = settings;
    WebClient::Instance().SetCap(std::max(1, settings.maxConnectionsPerHost));
}

WebRequestSettings WebRequestSettings::Current() {
    return Settings();
}

std::shared_ptr<AsyncResult<WebResponse>> SendWebRequest(WebRequest request) {
    auto [op, done] = MakeAsync<WebResponse>();
    if (!Engine::Current()) {
        done.Fail("web requests need a running engine", StatusCode::Internal);
        return op;
    }
    if (std::string refusal = Refusal(request); !refusal.empty()) {
        done.Fail(refusal, StatusCode::InvalidArgument);
        return op;
    }
    const WebRequestSettings& s = Settings();
    auto t = std::make_unique<Transfer>(done);
    WebClient& client = WebClient::Instance();
    t->id = client.NextId();
    t->limit = request.maxBodyBytes ? request.maxBodyBytes : s.maxBodyBytes;
    t->stallSeconds = s.stallSeconds;
    t->request = std::move(request);
    op->SetCancelHook([id = t->id] { WebClient::Instance().Cancel(id); });
    client.Start(std::move(t));
    return op;
}

}  // namespace keel::engine
