#pragma once
// HttpUtil: HTTP for the scripts. An asynchronous JSON POST whose answer text reaches a callback,
// an asynchronous GET whose raw bytes reach a callback, and a blocking POST returning the text.
//
//   HttpUtil::Instance.Get()->sendRequest(url, R"({"id": 1})", onAnswer, onError);
//   HttpUtil::Instance.Get()->sendGet(url, onBytes, onError);
//   std::string answer = HttpUtil::SendPost(url, "{}");     // throws HttpError on any failure
//
// An HTTP error status (4xx, 5xx) is an answer like any other for the asynchronous forms; only a
// failed exchange goes to errorCallback, after "http 请求错误:" + the error text is logged (with
// any URL query in it hidden). Each callback is released once called. Main thread only; the
// component owns the callbacks of its running requests.

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/engine/component.h"
#include "platform/luahost/lua_ref.h"

namespace keel::shell {

class HttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HttpUtil : public engine::ScriptComponent {
public:
    inline static engine::Handle<HttpUtil> Instance;  // empty once the component is gone

    void Awake() override { Instance = this; }

    // POSTs message with "Content-Type: application/json;charset=utf-8"; callback(body text).
    void sendRequest(const std::string& url, const std::string& message,
                     std::shared_ptr<luahost::LuaFunction> callback,
                     std::shared_ptr<luahost::LuaFunction> errorCallback);
    // GETs url; callback(body bytes).
    void sendGet(const std::string& url, std::shared_ptr<luahost::LuaFunction> callback,
                 std::shared_ptr<luahost::LuaFunction> errorCallback);
    // POSTs content as "application/json" and waits for the answer body. Throws HttpError for a
    // failed exchange and for an HTTP error status.
    static std::string SendPost(const std::string& url, const std::string& content);
};

}  // namespace keel::shell
