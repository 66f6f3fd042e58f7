// DesktopActivity: answers from JSON, code or handlers; recorded calls; messages back.
#include "platform/native/desktop_activity.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/engine/json_reader.h"

namespace keel::native {
namespace {

// One answer of the answers JSON; false with *error naming the method.
bool ParseAnswer(const std::string& method, const nlohmann::json& j, DesktopActivity::Answer* out,
                 std::string* error) {
    auto fail = [&](const std::string& why) {
        *error = "answer of \"" + method + "\": " + why;
        return false;
    };
    if (j.is_string() || j.is_null()) {
        if (j.is_string()) out->result = j.get<std::string>();
        return true;
    }
    if (!j.is_object()) return fail("must be a text, null or an object");
    for (auto& [key, value] : j.items()) {
        if (key == "result") {
            if (!value.is_string() && !value.is_null())
                return fail("\"result\" must be a text or null");
            if (value.is_string()) out->result = value.get<std::string>();
        } else if (key == "messages") {
            if (!value.is_array()) return fail("\"messages\" must be an array");
            for (auto& m : value)
                out->messages.push_back(m.is_string() ? m.get<std::string>() : m.dump());
        } else {
            return fail("unknown member \"" + key + "\"");
        }
    }
    return true;
}

}  // namespace

DesktopActivity::DesktopActivity(std::string messageObject, std::string messageMethod)
    : m_messageObject(std::move(messageObject)), m_messageMethod(std::move(messageMethod)) {}

void DesktopActivity::Call(const std::string& method, const std::string& text) {
    Respond(method, text, false);
}

std::optional<std::string> DesktopActivity::CallForText(const std::string& method,
                                                        const std::string& text) {
    return Respond(method, text, true);
}

std::optional<std::string> DesktopActivity::Respond(const std::string& method,
                                                    const std::string& text, bool forText) {
    m_calls.push_back({method, text, forText});
    if (auto h = m_handlers.find(method); h != m_handlers.end()) {
        Handler handler = h->second;  // the handler may replace itself
        try {
            return handler(text);
        } catch (const ActivityError&) {
            throw;
        } catch (const std::exception& e) {
            throw ActivityError("activity method " + method + " failed: " + e.what());
        }
    }
    auto a = m_answers.find(method);
    if (a == m_answers.end()) throw ActivityError("the activity has no method " + method);
    for (const std::string& m : a->second.messages) Send(m);
    return a->second.result;
}

bool DesktopActivity::LoadAnswers(std::string_view json, std::string* error) {
    std::string why;
    std::optional<nlohmann::json> j = engine::ReadJson(json, &why);
    if (!j || !j->is_object()) {
        *error = j ? "the answers are not a JSON object" : "the answers are not JSON: " + why;
        return false;
    }
    std::map<std::string, Answer, std::less<>> parsed;
    for (auto& [method, value] : j->items())
        if (!ParseAnswer(method, value, &parsed[method], error)) return false;
    for (auto& [method, answer] : parsed) SetAnswer(method, std::move(answer));
    return true;
}

bool DesktopActivity::LoadAnswersFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (LoadAnswers(text, error)) return true;
    *error = path + ": " + *error;
    return false;
}

void DesktopActivity::SetAnswer(const std::string& method, Answer answer) {
    m_handlers.erase(method);
    m_answers[method] = std::move(answer);
}

void DesktopActivity::SetHandler(const std::string& method, Handler handler) {
    m_answers.erase(method);
    if (handler)
        m_handlers[method] = std::move(handler);
    else
        m_handlers.erase(method);
}

void DesktopActivity::Send(std::string text) {
    SendToSceneObject(m_messageObject, m_messageMethod, std::move(text));
}

}  // namespace keel::native
