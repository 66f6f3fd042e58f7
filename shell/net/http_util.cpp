// HttpUtil: the asynchronous forms as routines on the engine's web requests; the blocking POST
// on a libcurl easy handle of its own (the engine's requests complete on the main thread, which
// the blocking form holds).
#include "shell/net/http_util.h"

#include <curl/curl.h>

#include "platform/engine/log.h"
#include "platform/engine/web_request.h"
#include "platform/luahost/lua_error.h"

namespace keel::shell {
namespace {

// text with url's query (and any user:password@) hidden, so a token a script put in the address
// does not reach the log.
std::string Redacted(std::string text, const std::string& url) {
    std::string shown = url;
    if (size_t q = shown.find_first_of("?#"); q != std::string::npos) shown = shown.substr(0, q) + "?...";
    if (size_t scheme = shown.find("://"); scheme != std::string::npos) {
        size_t at = shown.find('@', scheme + 3);
        size_t slash = shown.find('/', scheme + 3);
        if (at != std::string::npos && (slash == std::string::npos || at < slash))
            shown.erase(scheme + 3, at + 1 - (scheme + 3));
    }
    if (shown == url) return text;
    for (size_t at = text.find(url); at != std::string::npos; at = text.find(url, at + shown.size()))
        text.replace(at, url.size(), shown);
    return text;
}

// Calls f once (when live) with the argument and releases it; a Lua error is logged.
void CallOnce(std::shared_ptr<luahost::LuaFunction>& f, const std::string& argument) {
    if (!luahost::IsLive(f)) return;
    std::shared_ptr<luahost::LuaFunction> call = std::move(f);
    try {
        call->Call(argument);
    } catch (const luahost::LuaError& e) {
        luahost::ReportLuaError(e);
    }
    call->Dispose();
}

engine::Routine Exchange(engine::WebRequest request, std::shared_ptr<luahost::LuaFunction> callback,
                         std::shared_ptr<luahost::LuaFunction> errorCallback) {
    const std::string url = request.url;
    std::shared_ptr<engine::AsyncResult<engine::WebResponse>> op =
        engine::SendWebRequest(std::move(request));
    Result<engine::WebResponse> response = co_await engine::Await(op);
    op.reset();  // the request is released before any script runs
    if (!response.ok()) {
        const std::string error = response.status().message();
        engine::Log::Error("http 请求错误:" + Redacted(error, url));
        CallOnce(errorCallback, error);
        co_return;
    }
    CallOnce(callback, response->body);
}

size_t Collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

}  // namespace

void HttpUtil::sendRequest(const std::string& url, const std::string& message,
                           std::shared_ptr<luahost::LuaFunction> callback,
                           std::shared_ptr<luahost::LuaFunction> errorCallback) {
    engine::WebRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Content-Type", "application/json;charset=utf-8"}};
    request.body = message;  // script texts are UTF-8 bytes already
    StartCoroutine(Exchange(std::move(request), std::move(callback), std::move(errorCallback)));
}

void HttpUtil::sendGet(const std::string& url, std::shared_ptr<luahost::LuaFunction> callback,
                       std::shared_ptr<luahost::LuaFunction> errorCallback) {
    engine::WebRequest request;
    request.url = url;
    StartCoroutine(Exchange(std::move(request), std::move(callback), std::move(errorCallback)));
}

std::string HttpUtil::SendPost(const std::string& url, const std::string& content) {
    CURL* easy = curl_easy_init();
    if (!easy) throw HttpError("SendPost: no HTTP client");
    std::string body;
    char error[CURL_ERROR_SIZE] = "";
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, content.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(content.size()));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
    const CURLcode code = curl_easy_perform(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    if (code != CURLE_OK)
        throw HttpError(std::string("SendPost: ") + (error[0] ? error : curl_easy_strerror(code)));
    if (status >= 400) throw HttpError("SendPost: HTTP status " + std::to_string(status));
    return body;
}

}  // namespace keel::shell
