// The desktop window under a real X server: Xvfb, started by the test on a display it picks
// (-displayfd), killed at the end. A click pushed as SDL mouse events at a button's place reaches
// the button's Lua listener; resizing the window resizes the screen; a quit event ends the pump.
// Skipped when Xvfb is not installed.
#include "platform/window/desktop_window.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/luahost/engine_types.h"
#include "platform/uikit/button.h"
#include "platform/uikit/uikit_lua.h"
#include "tests/platform/luahost/lua_scripting.h"
#include "tests/platform/uikit/controls_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

extern char** environ;

namespace keel::testing {
namespace {

// The Xvfb executable on PATH, or nothing.
std::optional<std::string> FindXvfb() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / "Xvfb";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return std::nullopt;
}

// The X client libraries, D-Bus and the GL driver SDL loads keep (or, unloaded, seem to leak)
// allocations for the life of the process: what they allocate inside this scope is not reported.
struct SystemLibraryAllocations {
#if defined(__SANITIZE_ADDRESS__)
    SystemLibraryAllocations() { __lsan_disable(); }
    ~SystemLibraryAllocations() { __lsan_enable(); }
#else
    ~SystemLibraryAllocations() {}  // a scope guard either way, so no unused-variable warning
#endif
};

// An Xvfb server of its own: it writes the display number it took to a pipe once it is ready.
class XvfbServer {
public:
    // ":N", or "" with *error when it did not come up within the bound.
    std::string Start(const std::string& executable, std::string* error) {
        int fds[2];
        if (::pipe(fds) != 0) return *error = "pipe failed", "";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {executable.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
                              "1280x720x24", "-nolisten", "tcp", nullptr};
        const int spawned = posix_spawn(&m_pid, executable.c_str(), &actions, nullptr,
                                        const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0) {
            ::close(fds[0]);
            m_pid = 0;
            return *error = "cannot start Xvfb", "";
        }
        std::string number;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char c = 0;
            if (::read(fds[0], &c, 1) != 1) break;  // Xvfb ended before it was ready
            if (c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (number.empty()) return *error = "Xvfb did not report a display", "";
        return ":" + number;
    }
    ~XvfbServer() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }

private:
    pid_t m_pid = 0;
};

class DesktopWindowTest : public ControlsTest, public LuaScripting {
protected:
    void SetUp() override {
        std::optional<std::string> xvfb = FindXvfb();
        if (!xvfb) GTEST_SKIP() << "Xvfb is not installed (Debian's xvfb)";
        std::string error;
        const std::string display = m_server.Start(*xvfb, &error);
        ASSERT_FALSE(display.empty()) << error;
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        luahost::RegisterEngineTypes(lua.L());
        uikit::RegisterUikitLua(lua.L());
        {
            SystemLibraryAllocations scope;
            window = window::DesktopWindow::Open("Keel", &error);
        }
        ASSERT_TRUE(window) << error;
    }
    void TearDown() override {
        SystemLibraryAllocations scope;
        window.reset();
        ::unsetenv("SDL_VIDEODRIVER");
    }

    // One frame as `keel run --window` runs it; false once the window was asked to close.
    bool WindowFrame() {
        const bool open = window->PumpEvents();
        eng().Tick();
        SystemLibraryAllocations scope;  // the GL driver compiles its shaders on first use
        window->Present();
        return open;
    }
    // Window frames until done() holds, at most `limit` of real time (the X server answers
    // asynchronously); true when it held.
    template <class Done>
    bool FramesUntil(Done done, std::chrono::seconds limit = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            WindowFrame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void PushButton(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(window->sdl());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    XvfbServer m_server;
    std::unique_ptr<window::DesktopWindow> window;
};

TEST_F(DesktopWindowTest, AClickInTheWindowReachesTheScriptsButton) {
    auto* button = Control<uikit::Button>("ok", root, {100, 100, 200, 50});
    Global("button", button);
    RunLua(R"(
        clicks = 0
        button.onClick:AddListener(function() clicks = clicks + 1; print("ok clicked") end)
    )");
    EXPECT_EQ(std::string(SDL_GetWindowTitle(window->sdl())), "Keel");
    for (int i = 0; i < 3; ++i) WindowFrame();
    // The button's centre is (200, 125) from the bottom left: 720 - 125 from the top.
    PushButton(SDL_MOUSEBUTTONDOWN, 200, 720 - 125);
    WindowFrame();
    PushButton(SDL_MOUSEBUTTONUP, 200, 720 - 125);
    WindowFrame();
    WindowFrame();
    EXPECT_EQ(Eval<int>("clicks"), 1);
    EXPECT_TRUE(LoggedContaining("ok clicked"));
    // Outside the button: no click.
    PushButton(SDL_MOUSEBUTTONDOWN, 200, 100);
    WindowFrame();
    PushButton(SDL_MOUSEBUTTONUP, 200, 100);
    WindowFrame();
    EXPECT_EQ(Eval<int>("clicks"), 1);
}

TEST_F(DesktopWindowTest, ResizingTheWindowResizesTheScreenAndQuitEndsThePump) {
    SDL_SetWindowSize(window->sdl(), 800, 600);
    EXPECT_TRUE(FramesUntil([] { return engine::Screen::width() == 800; }));
    EXPECT_EQ(engine::Screen::height(), 600);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(WindowFrame());
}

}  // namespace
}  // namespace keel::testing
