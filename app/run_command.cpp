// `keel run`: command-line options, folders, the boot scene and the frame loop.
#include "app/run_command.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "app/autopilot/ui_session.h"
#include "app/demo_build_stamp.h"
#include "app/demo_server/demo_server.h"
#include "app/run_stop.h"
#include "app/serve/static_file_server.h"
#include "app/update_terminal.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"
#include "platform/engine/screen.h"
#include "platform/native/desktop_activity.h"
#include "platform/window/desktop_window.h"
#include "shell/base/package_settings.h"
#include "shell/boot/boot_scene.h"
#include "shell/boot/client_proxy.h"
#include "shell/boot/game_logger.h"
#include "shell/boot/shell_components.h"
#include "shell/script/external_interface.h"
#include "shell/services/desktop_sdks.h"
#include "shell/script/lua_client.h"

namespace keel::app {
namespace {

struct RunOptions {
    std::string package;
    std::string data;
    int frames = 0;
    double seconds = 0;
    double fixedDt = 0;
    bool logFile = false;
    bool quiet = false;
    bool acceptAgreement = false;
    bool strict = false;
    std::string updateUrl;
    bool stopAfterUpdate = false;
    bool stopAfterBoot = false;
    bool window = false;
    int retries = 0;
    std::vector<std::string> taps;  // "X,Y@FRAME"
    UiSessionOptions ui;            // --input, --dump-ui, --dump-ui-file, --snapshot
};

// "" when text is a whole number from 1 up, else a plain message.
std::string CheckFrames(const std::string& text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1)
        return "takes a whole number of frames from 1 up, not '" + text + "'";
    return "";
}

// "" when text is a finite number of seconds above 0 and at most MAX_FIXED_DT.
constexpr double MAX_FIXED_DT = 1.0;
std::string CheckFixedDt(const std::string& text) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value) || value <= 0 || value > MAX_FIXED_DT)
        return "takes seconds above 0 and at most 1, not '" + text + "'";
    return "";
}

struct Tap {
    float x, y;
    int frame;
};

// Parses "X,Y@FRAME"; nullopt when malformed.
std::optional<Tap> ParseTap(const std::string& text) {
    Tap tap{};
    char comma = 0, at = 0;
    std::istringstream in(text);
    if (!(in >> tap.x >> comma >> tap.y >> at >> tap.frame) || comma != ',' || at != '@' ||
        tap.frame < 1 || !in.eof())
        return std::nullopt;
    return tap;
}

// $XDG_DATA_HOME (or ~/.local/share) + "/keel/" + application id.
std::string DefaultDataFolder(const std::string& applicationId) {
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.local/share";
    } else {
        base = std::filesystem::temp_directory_path().string();
    }
    return base + "/keel/" + (applicationId.empty() ? "default" : applicationId);
}

// The folder as an absolute path without a trailing separator.
std::string AbsoluteFolder(const std::string& folder) {
    std::string path = std::filesystem::absolute(folder).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

shell::UpdateView* FindUpdateView() {
    engine::GameObject* panel = engine::GameObject::Find("UpdatePanel");
    return panel ? panel->GetComponent<shell::UpdateView>() : nullptr;
}

shell::ClientProxy* FindClientProxy() {
    engine::GameObject* boot = engine::GameObject::Find("ClientProxy");
    return boot ? boot->GetComponent<shell::ClientProxy>() : nullptr;
}

// One frame of the run. The engine keeps its callbacks' exceptions inside the frame; anything
// else that escapes is logged here and the run goes on with the next frame.
template <class F>
void RunFrame(int frame, F&& step) {
    try {
        step();
    } catch (...) {
        engine::Log::CaughtException("Frame " + std::to_string(frame));
    }
}

// The game server's address for the scripts, "HOST:PORT".
constexpr const char* GAME_SERVER_VARIABLE = "KEEL_GAME_SERVER";

int Run(RunOptions o) {
    bool demo = o.package.empty();
    // The demo's update set, served in-process on a loopback port for the demo run.
    std::unique_ptr<StaticFileServer> demoServer;
    std::unique_ptr<DemoServer> gameServer;
    if (demo) {
        o.package = KEEL_DEMO_PACKAGE;
        o.acceptAgreement = true;
        // In a window the person at it plays the demo; elsewhere its timeline does.
        if (o.ui.input.empty() && !o.window) o.ui.input = KEEL_DEMO_TIMELINE;

        if (o.updateUrl.empty()) {
            demoServer = std::make_unique<StaticFileServer>(
                StaticServerOptions{KEEL_DEMO_SERVER, "127.0.0.1", 0});
            std::string error;
            if (!demoServer->Start(&error)) {
                std::cerr << "keel run: cannot serve the demo's update set: " << error << "\n";
                return 2;
            }
            o.updateUrl = demoServer->url();
        }
        // The demo's game server, on a loopback port of its own; the scripts find it in
        // GAME_SERVER_VARIABLE unless that already names one.
        if (!std::getenv(GAME_SERVER_VARIABLE)) {
            gameServer = std::make_unique<DemoServer>(DemoServerOptions{"127.0.0.1", 0, {}});
            std::string error;
            if (!gameServer->Start(&error)) {
                std::cerr << "keel run: cannot start the demo's game server: " << error << "\n";
                return 2;
            }
            const std::string address = gameServer->host() + ":" + std::to_string(gameServer->port());
            ::setenv(GAME_SERVER_VARIABLE, address.c_str(), 1);
        }
    }
    if (!std::filesystem::is_directory(o.package)) {
        std::cerr << "keel run: package folder not found: " << o.package << "\n";
        return 2;
    }
    std::string settingsError;
    std::optional<shell::PackageSettings> settings =
        shell::PackageSettings::Load(o.package, &settingsError);
    if (!settings) {
        std::cerr << "keel run: " << settingsError << "\n";
        return 2;
    }
    if (o.quiet) engine::Log::SetStderr(false);
    // Absolute folders: the update flow reads both through file URLs.
    o.package = AbsoluteFolder(o.package);
    engine::Application::SetPackageFolder(o.package);
    shell::PackageSettings::Reload();
    if (o.data.empty()) o.data = DefaultDataFolder(settings->applicationId);
    o.data = AbsoluteFolder(o.data);
    engine::Application::SetWritableFolder(o.data);
    if (!std::filesystem::is_directory(o.data)) {
        std::cerr << "keel run: cannot create the data folder: " << o.data << "\n";
        return 2;
    }
    if (demoServer) ForgetStaleDemoContent(o.data, o.package, KEEL_DEMO_SERVER);

    // The desktop activity stands in for the device's; the package may give it answers.
    std::shared_ptr<native::DesktopActivity> activity = shell::ExternalInterface::MakeDesktopActivity();
    if (!settings->activityAnswers.empty() &&
        !activity->LoadAnswersFile(o.package + "/" + settings->activityAnswers, &settingsError)) {
        std::cerr << "keel run: " << settingsError << "\n";
        return 2;
    }
    native::SetCurrentActivity(activity);
    shell::ConfigureDesktopSdks(*settings);

    std::vector<Tap> taps;
    for (const std::string& text : o.taps) {
        std::optional<Tap> tap = ParseTap(text);
        if (!tap) {
            std::cerr << "keel run: --tap takes X,Y@FRAME, not " << text << "\n";
            return 2;
        }
        taps.push_back(*tap);
    }

    o.ui.snapshotFolder = o.data;  // the timeline's snapshots
    std::string uiError;
    std::optional<UiSession> ui = UiSession::Create(o.ui, &uiError);
    if (!ui) {
        std::cerr << "keel run: " << uiError << "\n";
        return 2;
    }

    // A start-up stopped on the package's channel configuration is a bad package (2); any other
    // stop is 1. With --strict, any error-level line makes the exit code 1.
    std::string failure;
    int failureCode = 0;
    bool errorLogged = false;
    int failureListener = engine::Log::AddMainThreadListener(
        [&](std::string_view text, std::string_view, engine::LogType type) {
            if (type != engine::LogType::Log && type != engine::LogType::Warning) errorLogged = true;
            if (type == engine::LogType::Error && failure.empty() &&
                text.starts_with("Start-up stopped")) {
                failure = std::string(text);
                failureCode = text.find("resource \"channel\"") != std::string_view::npos ? 2 : 1;
                engine::Application::Quit(failureCode);
            }
        });

    // The window opens before the engine starts, so a missing display stops the run at once.
    std::unique_ptr<window::DesktopWindow> desktop;
    if (o.window) {
        std::string windowError;
        desktop = window::DesktopWindow::Open("Keel", &windowError);
        if (!desktop) {
            engine::Log::RemoveListener(failureListener);
            std::cerr << "keel run: cannot open the window: " << windowError << "\n";
            return 1;
        }
        engine::Log::Info("Window: " + std::to_string(engine::Screen::width()) + "x" +
                          std::to_string(engine::Screen::height()) + ", renderer " +
                          desktop->rendererName());
    }

    std::unique_ptr<engine::Clock> clock;
    if (o.fixedDt > 0)
        clock = std::make_unique<engine::ManualClock>(o.fixedDt);
    else
        clock = std::make_unique<engine::RealClock>();
    engine::Engine engine(std::move(clock));
    engine::Preferences::Open(o.data + "/" + engine::Preferences::FILE_NAME);
    if (o.logFile) shell::GameLogger::Init();

    shell::RegisterShellComponents();
    engine::SceneManager::RegisterScene(shell::BOOT_SCENE_INDEX, "Boot", shell::BuildBootScene);
    engine::SceneManager::LoadScene(shell::BOOT_SCENE_INDEX);
    RunFrame(0, [&] { engine.Tick(); });  // loads the boot scene at the end of this frame
    if (shell::UpdateView* view = FindUpdateView(); view && !o.updateUrl.empty())
        view->updateUrl = o.updateUrl;  // before the panel starts, on the next frame
    UpdateTerminal terminal({o.acceptAgreement, o.retries, ::isatty(STDIN_FILENO) == 1,
                             ::isatty(STDOUT_FILENO) == 1});
    std::optional<int> stopCode;

    // --seconds on the real clock is also kept by the watchdog, a second late, should a frame
    // never end; on the manual clock it counts stepped time.
    RunStop::Install(o.seconds > 0 && o.fixedDt == 0 ? o.seconds + 1 : 0, ClientScriptState);
    bool scriptsFailed = false;
    int lastFrame = 0;
    for (int frame = 1;; ++frame) {
        if (engine::Application::QuitRequested() || RunStop::ExitCode()) break;
        if (o.frames > 0 && frame > o.frames) break;
        if (o.seconds > 0 && engine::Time::realtimeSinceStartup() >= o.seconds) break;
        // A timeline ends the run once it has played, unless a limit or a window says otherwise.
        if (o.frames == 0 && o.seconds == 0 && !desktop && ui->done()) break;
        // Closing the window ends the run as the end of a timeline does.
        if (desktop && !desktop->PumpEvents()) break;
        // The script host's start-up (main.lua, Main) failed: nothing will run.
        if (shell::LuaClient::Instance && !shell::LuaClient::Instance->bInited) {
            scriptsFailed = true;
            break;
        }
        RunFrame(frame, [&] {
            for (const Tap& tap : taps) {  // pressed on its frame and released on the next
                if (tap.frame == frame) engine::Input::InjectPointerDown({tap.x, tap.y});
                if (tap.frame + 1 == frame) engine::Input::InjectPointerUp({tap.x, tap.y});
            }
            ui->BeforeFrame();
            engine.Tick();
            ui->AfterFrame(frame);
            if (desktop) desktop->Present();
        });
        lastFrame = frame;
        shell::UpdateView* view = FindUpdateView();
        if ((stopCode = terminal.Frame(view))) break;
        if (terminal.asking()) continue;
        bool newPackage = view && view->needReDownload;
        if (o.stopAfterUpdate && view && view->loadEnded) {
            stopCode = newPackage ? EXIT_NEW_PACKAGE : 0;
            break;
        }
        shell::ClientProxy* proxy = FindClientProxy();
        if (o.stopAfterBoot && proxy && proxy->finished) {
            stopCode = newPackage ? EXIT_NEW_PACKAGE : 0;
            break;
        }
    }
    const bool dumpsWritten = ui->Finish(lastFrame);
    RunStop::Uninstall(ClientScriptState());
    const int signalCode = RunStop::ExitCode();
    engine.Shutdown();
    desktop.reset();
    engine::Preferences::Close();
    engine::Log::RemoveListener(failureListener);
    if (signalCode != 0) {
        std::cerr << "keel run: "
                  << (signalCode == RunStop::OVERRUN
                          ? "stopped: a frame was still running " + std::to_string(o.seconds) +
                                " s after the start (--seconds)"
                          : std::string(signalCode == RunStop::INTERRUPTED ? "interrupted"
                                                                           : "terminated"))
                  << "\n";
        return signalCode;
    }
    if (!failure.empty()) {
        std::cerr << "keel run: " << failure << "\n";
        return failureCode;
    }
    if (scriptsFailed) {
        std::cerr << "keel run: the scripts could not start (main.lua or Main failed; see the "
                     "error above)\n";
        return 1;
    }
    if (!dumpsWritten) {
        std::cerr << "keel run: cannot write the UI dumps to " << o.ui.dumpFile << "\n";
        return 1;
    }
    if (!ui->snapshotError().empty()) {
        std::cerr << "keel run: " << ui->snapshotError() << "\n";
        return 1;
    }
    if (o.strict && errorLogged) {
        std::cerr << "keel run: an error was logged (--strict)\n";
        return 1;
    }
    if (stopCode) return *stopCode;
    return engine::Application::ExitCode();
}

}  // namespace

void AddRunCommand(CLI::App& app, int* exitCode) {
    auto options = std::make_shared<RunOptions>();
    CLI::App* run = app.add_subcommand("run", "Boot the client shell and run its frame loop");
    run->add_option("--package", options->package,
                    "Package folder (resources/, assets/, settings.json); default: the demo");
    run->add_option("--data", options->data,
                    "Writable data folder; default: $XDG_DATA_HOME/keel/<application id>");
    run->add_option("--frames", options->frames, "Stop after this many frames (the boot's own first)")
        ->check(CLI::Validator(CheckFrames, "N"));
    run->add_option("--seconds", options->seconds, "Stop after this much time")->check(CLI::NonNegativeNumber);
    run->add_option("--fixed-dt", options->fixedDt, "Step every frame by exactly this many seconds (manual clock)")
        ->check(CLI::Validator(CheckFixedDt, "S"));
    run->add_flag("--strict", options->strict, "Exit with 1 when any error-level line was logged");
    run->add_flag("--log-file", options->logFile, "Write the log file (gamelog/) in the data folder");
    run->add_flag("--quiet", options->quiet, "Do not print the engine log to stderr");
    run->add_flag("--accept-agreement", options->acceptAgreement,
                  "Press the agreement's accept button when it is shown");
    run->add_flag("--window", options->window,
                  "Show the run in a desktop window (F12: a four-finger press); closing it ends the run");
    run->add_option("--tap", options->taps, "Tap the screen at X,Y on frame FRAME (X,Y@FRAME)");
    run->add_option("--input", options->ui.input,
                    "Replay a timeline of UI actions (JSON; see the README); the run ends after it");
    run->add_option("--dump-ui", options->ui.dumpFrames,
                    "Print the UI tree as JSON after frame FRAME, or at the end for \"last\"");
    run->add_option("--dump-ui-file", options->ui.dumpFile,
                    "Write the --dump-ui dumps into this file (a JSON array) instead");
    run->add_option("--snapshot", options->ui.snapshots,
                    "Draw frame FRAME (a number, or \"last\") headless into FILE.png (FRAME:FILE.png)");
    run->add_option("--update-url", options->updateUrl,
                    "Update base URL, ending in \"/\"; default: the package setting");
    run->add_flag("--stop-after-update", options->stopAfterUpdate,
                  "End the run when the update flow ends (exit 0, or 3 for a new package)");
    run->add_flag("--stop-after-boot", options->stopAfterBoot,
                  "End the run when the start-up routine ends (exit 0, or 3 for a new package)");
    run->add_option("--retry", options->retries,
                    "Answer the update's retry prompt N times, pausing 1, 2, 4 ... s between")
        ->check(CLI::NonNegativeNumber);
    run->callback([options, exitCode] { *exitCode = Run(*options); });
}

}  // namespace keel::app
