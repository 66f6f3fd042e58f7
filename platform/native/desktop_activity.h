#pragma once
// DesktopActivity: the activity of desktop runs, tests and demos. Each method it offers has an
// answer: a text result (or null) and messages it sends back afterwards, as a device activity
// answers through the engine's message path. Answers come from a JSON file or text, from code,
// or from a handler (the Lua face sets script functions as handlers). Every call is recorded.
//
//   auto activity = std::make_shared<DesktopActivity>("ExternalInterface", "OnSdkMessage");
//   activity->LoadAnswers(R"({"getDeviceId": "desk-1", "OnGameMessage": {"messages": ["{}"]}})",
//   &why); native::SetCurrentActivity(activity);
//
// Answers JSON: an object of method name -> answer; an answer is a text (the result), null (a
// null result) or an object with "result" (text or null) and "messages" (texts, or JSON values
// sent as their JSON text). A method without an answer or handler fails with ActivityError.
// Main thread only; messages reach the scene object during the next frame.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native/activity.h"

namespace keel::native {

class DesktopActivity : public Activity {
public:
    struct Answer {
        std::optional<std::string> result;
        std::vector<std::string> messages;  // sent in order after the call returns
    };
    // Answers a call with its text; may throw (an ActivityError reaches the caller as it is,
    // anything else becomes one).
    using Handler = std::function<std::optional<std::string>(const std::string& text)>;
    struct Record {
        std::string method;
        std::string text;
        bool forText;  // CallForText rather than Call
    };

    // Messages go to method messageMethod of the scene object messageObject.
    DesktopActivity(std::string messageObject, std::string messageMethod);

    void Call(const std::string& method, const std::string& text) override;
    std::optional<std::string> CallForText(const std::string& method,
                                           const std::string& text) override;

    // Adds (or replaces) the answers of a JSON text or file; false with *error when it is not
    // of the form above (nothing is taken then).
    bool LoadAnswers(std::string_view json, std::string* error);
    bool LoadAnswersFile(const std::string& path, std::string* error);
    void SetAnswer(const std::string& method, Answer answer);
    // A handler replaces the method's answer; an empty handler removes the method.
    void SetHandler(const std::string& method, Handler handler);
    // Sends a message the way an answer does (the activity speaking on its own).
    void Send(std::string text);

    const std::vector<Record>& calls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }

private:
    std::optional<std::string> Respond(const std::string& method, const std::string& text,
                                       bool forText);

    std::string m_messageObject;
    std::string m_messageMethod;
    std::map<std::string, Answer, std::less<>> m_answers;
    std::map<std::string, Handler, std::less<>> m_handlers;
    std::vector<Record> m_calls;
};

}  // namespace keel::native
