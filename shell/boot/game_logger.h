#pragma once
// GameLogger: engine-log forwarding gated by per-level switches, colour-named variants, an
// assertion helper, and an optional log file in the writable folder that, once Init has run,
// receives every message logged on the main thread.
//
//   GameLogger::Init();                        // file <writable>/gamelog//output_<stamp>.txt
//   GameLogger::s_debugLogEnable = false;      // silences Log, LogFormat and the colour variants
//   GameLogger::LogFormat("loaded {0} in {1:F1} ms", count, ms);
//
// Threads: the forwarding operations and the switches may be used from any thread. Init, the file
// writer (OnLogCallBack) and s_logStr / s_logFileSavePath belong to the main thread.

#include <atomic>
#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/engine/log.h"
#include "platform/engine/object_fwd.h"
#include "shell/base/composite_format.h"

namespace keel::shell {

class GameLogger {
public:
    // Per-level switches, not persisted.
    static inline std::atomic<bool> s_debugLogEnable{true};    // Log, LogFormat, colour variants
    static inline std::atomic<bool> s_warningLogEnable{true};  // LogWarning
    static inline std::atomic<bool> s_errorLogEnable{true};    // LogError and Assert's message
    // Text not yet written to the log file (kept across a failed write, up to 4 MiB).
    static inline std::string s_logStr;
    // Full path of the log file; set by Init.
    static inline std::string s_logFileSavePath;

    // Forms the file path from the local start time, creates the folder "gamelog" and subscribes
    // OnLogCallBack to the main-thread log event. A second call starts a second file and
    // subscribes again. A folder that cannot be created is logged and nothing is subscribed.
    static void Init();

    static void Log(const FormatArg& message, const engine::Object* context = nullptr);
    // A malformed format logs its error (see FormatComposite) and no line of its own.
    static void LogFormat(std::string_view format, std::span<const FormatArg> args);
    template <class... Args>
        requires(std::constructible_from<FormatArg, const Args&> && ...)
    static void LogFormat(std::string_view format, const Args&... args) {
        const FormatArg list[sizeof...(Args) + 1] = {FormatArg(args)..., FormatArg("")};
        LogFormat(format, std::span<const FormatArg>(list, sizeof...(Args)));
    }
    static void LogWithColor(const FormatArg& message, std::string_view color,
                             const engine::Object* context = nullptr);
    static void LogRed(const FormatArg& message, const engine::Object* context = nullptr);
    static void LogGreen(const FormatArg& message, const engine::Object* context = nullptr);
    static void LogYellow(const FormatArg& message, const engine::Object* context = nullptr);
    static void LogCyan(const FormatArg& message, const engine::Object* context = nullptr);
    static void LogFormatWithColor(std::string_view format, std::string_view color,
                                   std::span<const FormatArg> args);
    template <class... Args>
        requires(std::constructible_from<FormatArg, const Args&> && ...)
    static void LogFormatWithColor(std::string_view format, std::string_view color,
                                   const Args&... args) {
        LogFormat(FmtColor(color, format), args...);
    }
    // The colour is not applied: the value comes back unchanged, so every variant logs plain text.
    template <class T>
    static T FmtColor(std::string_view /*color*/, T value) {
        return value;
    }
    static void LogWarning(const FormatArg& message, const engine::Object* context = nullptr);
    static void LogError(const FormatArg& message, const engine::Object* context = nullptr);
    // Logs errorMsg through LogError when condition is false; returns condition.
    static bool Assert(bool condition, std::string_view errorMsg);

    // The file writer: appends condition, "\n", for errors and exceptions the stack trace and
    // "\n", then one more "\n" to the log file, opening and closing it for this one message.
    // Throws std::system_error when the file cannot be opened or written, once per outage (later
    // failures until a write succeeds pass silently, so a full disk warns once); the text then
    // stays in s_logStr and goes out ahead of the next message that is written.
    static void OnLogCallBack(std::string_view condition, std::string_view stackTrace,
                              engine::LogType type);

    // "yyyyMMddhhmmss" with the hour on the 12-hour clock (01 to 12, no AM/PM marker).
    static std::string FormatLogStamp(const std::tm& localTime);

    // Test hooks: a fixed clock for Init (an empty function restores the local clock), and a
    // reset that unsubscribes every file writer and restores the initial state.
    static void SetClockForTests(std::function<std::tm()> clock);
    static void ResetForTests();
};

}  // namespace keel::shell
