#pragma once
// Application facts and settings the shell reads: the package and writable folders, frame rate,
// display flags, quit requests and built-in text resources.
//
//   Application::SetPackageFolder("/opt/game/package");
//   std::optional<std::string> channel = Application::LoadTextResource("channel");
//
// Main thread only, except the folder getters, which are set once before the engine starts.

#include <optional>
#include <string>

namespace keel::engine {

class Application {
public:
    // Read-only folder of the installed package (resources/, assets/, settings.json).
    static const std::string& PackageFolder();
    static void SetPackageFolder(std::string path);
    // Writable data folder (the device's persistent data path); created when set.
    static const std::string& WritableFolder();
    static void SetWritableFolder(std::string path);
    // The package's built-in files folder: PackageFolder() + "/assets".
    static std::string StreamingAssetsFolder();

    // Built-in text resource by name: the file resources/<name>.<ext> of the package, ext one of
    // json, txt, bytes, xml (in that order). Empty when absent or unreadable.
    static std::optional<std::string> LoadTextResource(const std::string& name);

    static int TargetFrameRate();  // -1: the platform's default rate
    static void SetTargetFrameRate(int fps);
    static bool FullScreen();
    static void SetFullScreen(bool on);
    static int SleepTimeout();  // -1: never sleep; -2: system setting (the default)
    static void SetSleepTimeout(int value);

    // Opens a web page in the system browser. The stand-in platform only logs the address
    // ("Opening URL: ...") and keeps it for LastOpenedURL.
    static void OpenURL(const std::string& url);
    static const std::string& LastOpenedURL();

    // A quit request ends the frame loop after the current frame.
    static void Quit(int exitCode = 0);
    static bool QuitRequested();
    static int ExitCode();
    static void ResetForTests();

    // Values of Screen.sleepTimeout.
    static constexpr int NEVER_SLEEP = -1;
    static constexpr int SYSTEM_SETTING = -2;
};

}  // namespace keel::engine
