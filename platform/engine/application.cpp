// Application folders, display settings, quit requests and built-in text resources.
#include "platform/engine/application.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/log.h"

namespace keel::engine {
namespace {

struct AppState {
    std::string packageFolder = ".";
    std::string writableFolder = ".";
    int targetFrameRate = -1;
    bool fullScreen = false;
    int sleepTimeout = Application::SYSTEM_SETTING;
    bool quit = false;
    int exitCode = 0;
    std::string openedUrl;
};

AppState& State() {
    static AppState state;
    return state;
}

}  // namespace

const std::string& Application::PackageFolder() { return State().packageFolder; }
void Application::SetPackageFolder(std::string path) { State().packageFolder = std::move(path); }
const std::string& Application::WritableFolder() { return State().writableFolder; }

void Application::SetWritableFolder(std::string path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    State().writableFolder = std::move(path);
}

std::string Application::StreamingAssetsFolder() { return State().packageFolder + "/assets"; }

std::optional<std::string> Application::LoadTextResource(const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos) return std::nullopt;
    for (const char* ext : {".json", ".txt", ".bytes", ".xml"}) {
        std::ifstream in(State().packageFolder + "/resources/" + name + ext, std::ios::binary);
        if (!in) continue;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    return std::nullopt;
}

int Application::TargetFrameRate() { return State().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { State().targetFrameRate = fps; }
bool Application::FullScreen() { return State().fullScreen; }
void Application::SetFullScreen(bool on) { State().fullScreen = on; }
int Application::SleepTimeout() { return State().sleepTimeout; }
void Application::SetSleepTimeout(int value) { State().sleepTimeout = value; }

void Application::OpenURL(const std::string& url) {
    Log::Info("Opening URL: " + url);
    State().openedUrl = url;
}
const std::string& Application::LastOpenedURL() { return State().openedUrl; }

void Application::Quit(int exitCode) {
    State().quit = true;
    State().exitCode = exitCode;
}
bool Application::QuitRequested() { return State().quit; }
int Application::ExitCode() { return State().exitCode; }

void Application::ResetForTests() {
    AppState& s = State();
    s.targetFrameRate = -1;
    s.fullScreen = false;
    s.sleepTimeout = SYSTEM_SETTING;
    s.quit = false;
    s.exitCode = 0;
    s.openedUrl.clear();
}

}  // namespace keel::engine
