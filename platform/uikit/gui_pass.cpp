// The immediate-mode GUI pass: one GUI context per engine, a GUI frame after every LateUpdate
// built from the engine's input, and the scene-renderer overlay that draws it.
#include "platform/uikit/gui_pass.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/screen.h"
#include "platform/engine/subsystem.h"
#include "platform/engine/time.h"
#include "platform/render/scene_renderer.h"
#include "platform/uikit/font.h"
#include "platform/uikit/gui_draw.h"

namespace keel::uikit {
namespace {

using engine::Input;

// The live GUI components, in creation order.
std::vector<GuiBehaviour*>& Behaviours() {
    static std::vector<GuiBehaviour*> behaviours;
    return behaviours;
}

// The scroll views begun and not yet ended, innermost last.
std::vector<ImGuiID>& OpenScrollViews() {
    static std::vector<ImGuiID> open;
    return open;
}

void IgnoreRecoveryMessage(void*, const char*, ...) {}

// Characters labels showed that the font lacked; the atlas is made again with them before the
// next frame. Bounded, so a flood of distinct characters cannot grow the atlas without end.
constexpr size_t MAX_REQUESTED_CHARACTERS = 4096;
std::set<ImWchar>& RequestedCharacters() {
    static std::set<ImWchar> requested;
    return requested;
}
bool& CharactersAdded() {
    static bool added = false;
    return added;
}

// Asks for the characters of text the current font has no glyph for.
void RequestMissingCharacters(std::string_view text) {
    const ImFont* font = ImGui::GetFont();
    const char* p = text.data();
    const char* end = p + text.size();
    std::set<ImWchar>& requested = RequestedCharacters();
    while (p < end) {
        unsigned int c = 0;
        p += std::max(ImTextCharFromUtf8(&c, p, end), 1);
        if (c < 0x80 || c > 0xFFFF || requested.size() >= MAX_REQUESTED_CHARACTERS) continue;
        const ImWchar w = static_cast<ImWchar>(c);
        if (font->FindGlyphNoFallback(w) || requested.contains(w)) continue;
        requested.insert(w);
        CharactersAdded() = true;
    }
}

class GuiPass : public engine::Subsystem {
public:
    GuiPass() : Subsystem("GUI", engine::SubsystemOrder::UI + 50, AFTER_LATE_UPDATE) {}

    void Start() override { Open(); }

    void Stop() override {
        if (!m_context) return;
        render::SceneRenderer::RemoveOverlay(m_overlay);
        ImGui::DestroyContext(m_context);
        m_context = nullptr;
    }

    void AfterLateUpdate() override {
        if (!m_context) Open();  // the engine runs on after a shutdown
        ImGui::SetCurrentContext(m_context);
        if (CharactersAdded()) BuildFonts(ImGui::GetIO());
        FeedInput(ImGui::GetIO());
        ImGui::NewFrame();
        std::vector<GuiBehaviour*> snapshot = Behaviours();
        for (GuiBehaviour* behaviour : snapshot) {
            const std::vector<GuiBehaviour*>& live = Behaviours();
            if (std::find(live.begin(), live.end(), behaviour) == live.end()) continue;
            if (!behaviour->isActiveAndEnabled()) continue;
            try {
                behaviour->OnGUI();
            } catch (...) {
                engine::Log::CaughtException("OnGUI");
                // Close what the failed call left open, so the frame still ends well-formed.
                ImGui::ErrorCheckEndFrameRecover(IgnoreRecoveryMessage);
                OpenScrollViews().clear();
            }
        }
        ImGui::Render();
    }

private:
    // A GUI context with its fonts, and the overlay that draws its frames.
    void Open() {
        m_context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;  // no layout file is written
        io.LogFilename = nullptr;
        BuildFonts(io);
        m_overlay = render::SceneRenderer::AddOverlay([this](SDL_Renderer* renderer) {
            if (!m_context) return;
            ImGui::SetCurrentContext(m_context);
            DrawGui(renderer, ImGui::GetDrawData());
        });
    }

    // DejaVu Sans (the toolkit's font) at the GUI size, or the GUI library's own font; then the
    // characters labels asked for beyond it, from WenQuanYi Micro Hei (the toolkit's CJK
    // fallback).
    static void BuildFonts(ImGuiIO& io) {
        io.Fonts->Clear();
        std::optional<FontFile> file = Font::FindFontFile("DejaVu Sans");
        ImFontConfig config;
        config.FontNo = file ? file->index : 0;
        if (!file || !io.Fonts->AddFontFromFileTTF(file->path.c_str(), GUI_FONT_PIXELS, &config)) {
            ImFontConfig fallback;
            fallback.SizePixels = GUI_FONT_PIXELS;
            io.Fonts->AddFontDefault(&fallback);
        }
        static ImVector<ImWchar> ranges;  // the atlas reads them when it builds
        ranges.clear();
        std::optional<FontFile> cjk = Font::FindFontFile("WenQuanYi Micro Hei");
        if (cjk && !RequestedCharacters().empty()) {
            ImFontGlyphRangesBuilder builder;
            for (ImWchar c : RequestedCharacters()) builder.AddChar(c);
            builder.BuildRanges(&ranges);
            ImFontConfig merge;
            merge.MergeMode = true;
            merge.FontNo = cjk->index;
            io.Fonts->AddFontFromFileTTF(cjk->path.c_str(), GUI_FONT_PIXELS, &merge, ranges.Data);
        }
        io.Fonts->Build();
        CharactersAdded() = false;
    }

    // The screen, the frame time, the primary pointer (the GUI counts y downwards), the wheel and
    // the typed text.
    static void FeedInput(ImGuiIO& io) {
        const float height = static_cast<float>(engine::Screen::height());
        io.DisplaySize = ImVec2(static_cast<float>(engine::Screen::width()), height);
        io.DeltaTime = std::max(engine::Time::unscaledDeltaTime(), 1e-4f);
        const engine::Vec3 pointer = Input::mousePosition();
        io.MousePos = ImVec2(pointer.x, height - pointer.y);
        // A press and release within one frame still reaches the GUI as a press.
        io.MouseDown[0] = Input::GetMouseButton(0) || Input::GetMouseButtonDown(0);
        io.MouseWheel = Input::mouseScrollDelta().y;
        io.MouseWheelH = Input::mouseScrollDelta().x;
        std::string typed;
        for (char c : Input::inputString())
            if (static_cast<unsigned char>(c) >= 0x20) typed += c;
        if (!typed.empty()) io.AddInputCharactersUTF8(typed.c_str());
    }

    ImGuiContext* m_context = nullptr;
    int m_overlay = 0;
};

const engine::SubsystemRegistration<GuiPass> GUI_PASS_REGISTERED;

}  // namespace

GuiBehaviour::GuiBehaviour() { Behaviours().push_back(this); }

GuiBehaviour::~GuiBehaviour() {
    std::vector<GuiBehaviour*>& live = Behaviours();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void GuiLabel(std::string_view text, const GuiTextStyle& style) {
    const engine::Color c = style.textColor;
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(c.r, c.g, c.b, c.a));
    const float scale = style.fontSize > 0 ? float(style.fontSize) / GUI_FONT_PIXELS : 1.0f;
    ImGui::SetWindowFontScale(scale);
    if (style.wordWrap) ImGui::PushTextWrapPos(0.0f);
    RequestMissingCharacters(text);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    if (style.wordWrap) ImGui::PopTextWrapPos();
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopStyleColor();
}

// The position End returned last is kept in the view's own GUI state, so a position the caller
// changed is told apart from one it passes back unchanged (which must not undo the wheel).
constexpr ImGuiID LAST_X = 1, LAST_Y = 2;

void GuiBeginScrollView(std::string_view id, engine::Vec2 position, engine::Vec2 size) {
    const std::string name(id);
    ImGuiStorage* parent = ImGui::GetStateStorage();
    const ImGuiID key = ImGui::GetID(name.c_str());
    const float lastX = parent->GetFloat(key + LAST_X, -1), lastY = parent->GetFloat(key + LAST_Y, -1);
    if (position.x != lastX || position.y != lastY)
        ImGui::SetNextWindowScroll(ImVec2(position.x, position.y));
    ImGui::BeginChild(key, ImVec2(size.x, size.y), false, ImGuiWindowFlags_HorizontalScrollbar);
    OpenScrollViews().push_back(key);
}

engine::Vec2 GuiEndScrollView() {
    if (OpenScrollViews().empty()) return {};
    const ImGuiID key = OpenScrollViews().back();
    OpenScrollViews().pop_back();
    const engine::Vec2 position{ImGui::GetScrollX(), ImGui::GetScrollY()};
    ImGui::EndChild();
    ImGuiStorage* parent = ImGui::GetStateStorage();
    parent->SetFloat(key + LAST_X, position.x);
    parent->SetFloat(key + LAST_Y, position.y);
    return position;
}

}  // namespace keel::uikit
