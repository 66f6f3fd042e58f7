// LogCat: collecting log text from every thread, the four-touch toggle and the console pane.
#include "shell/boot/log_cat.h"

#include <imgui.h>

#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/screen.h"

namespace keel::shell {

using engine::Input;
using engine::Log;

LogCat::~LogCat() { Unsubscribe(); }

LogCat* LogCat::Init() { return engine::GameObject::Create("LogCat")->AddComponent<LogCat>(); }

void LogCat::logCallBack(std::string_view condition, std::string_view, engine::LogType) {
    std::lock_guard lock(m_lock);
    m_logStr += condition;
    m_logStr += '\n';
}

std::string LogCat::LogText() const {
    std::lock_guard lock(m_lock);
    return m_logStr;
}

void LogCat::Start() {
    m_link = std::make_shared<Link>();
    m_link->owner = this;
    m_listener = Log::AddThreadedListener(
        [link = m_link](std::string_view condition, std::string_view stackTrace, engine::LogType type) {
            std::lock_guard lock(link->mutex);
            if (link->owner) link->owner->logCallBack(condition, stackTrace, type);
        });
    const float width = static_cast<float>(engine::Screen::width());
    const float height = static_cast<float>(engine::Screen::height());
    m_scrollViewRect = {0, 0, width, height * 0.9f};
    m_lblStyle = uikit::GuiTextStyle{};
    m_lblStyle.textColor = {1, 1, 1, 1};
    m_lblStyle.wordWrap = true;
    m_lblStyle.fontSize = 25;
}

void LogCat::Update() {
    if (Input::GetMouseButtonDown(0) && Input::touchCount() == 4) m_showLog = !m_showLog;
}

void LogCat::OnGUI() {
    if (!m_showLog) return;
    const std::string id = std::to_string(GetInstanceID());
    const ImVec2 position(m_scrollViewRect.x, m_scrollViewRect.y);
    const ImVec2 size(m_scrollViewRect.width, m_scrollViewRect.height);
    constexpr ImGuiWindowFlags AREA = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoSavedSettings;

    // The pane's background: an empty box over the whole rectangle.
    ImGui::SetNextWindowPos(position);
    ImGui::SetNextWindowSize(size);
    ImGui::Begin(("##LogCatBox" + id).c_str(), nullptr,
                 AREA | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::End();

    // The collected text in a scroll view, and the "clear" button below it.
    ImGui::SetNextWindowPos(position);
    ImGui::SetNextWindowSize(size);
    ImGui::Begin(("##LogCat" + id).c_str(), nullptr, AREA | ImGuiWindowFlags_NoBackground);
    const float buttonRoom = CLEAR_BUTTON_HEIGHT + ImGui::GetStyle().ItemSpacing.y;
    uikit::GuiBeginScrollView("log", m_scrollViewPos, {0, -buttonRoom});
    uikit::GuiLabel(LogText(), m_lblStyle);
    m_scrollViewPos = uikit::GuiEndScrollView();
    if (ImGui::Button("clear", ImVec2(-FLT_MIN, CLEAR_BUTTON_HEIGHT))) {
        std::lock_guard lock(m_lock);
        m_logStr.clear();
    }
    ImGui::End();
}

void LogCat::OnDestroy() { Unsubscribe(); }

void LogCat::Unsubscribe() {
    if (!m_link) return;
    {
        std::lock_guard lock(m_link->mutex);
        m_link->owner = nullptr;
    }
    Log::RemoveListener(m_listener);
    m_link.reset();
}

}  // namespace keel::shell
