#pragma once
// Engine log: the one place every diagnostic of the platform and the shell goes.
//
// Levels use the engine's numbering (error 0, assert 1, warning 2, log 3, exception 4). Each
// message is written to stderr (unless quieted) and delivered to two kinds of listeners:
//   - main-thread listeners: called only for messages logged on the main thread;
//   - any-thread listeners: called on whichever thread logged the message.
// Errors and exceptions carry a stack trace text.
//
//   Log::Write(LogType::Warning, "disk almost full");
//   int id = Log::AddMainThreadListener([](std::string_view m, std::string_view st, LogType t) {});
//
// Any thread may log; listeners are added and removed from any thread. A listener that throws
// loses that one message (noted on stderr); Write itself never throws because of a listener.

#include <functional>
#include <string>
#include <string_view>

namespace keel::engine {

enum class LogType : int { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

// condition (the message text), stackTrace (empty but for errors and exceptions), type.
using LogHandler = std::function<void(std::string_view, std::string_view, LogType)>;

class Log {
public:
    static void Write(LogType type, std::string_view message);
    static void Info(std::string_view message) { Write(LogType::Log, message); }
    static void Warning(std::string_view message) { Write(LogType::Warning, message); }
    static void Error(std::string_view message) { Write(LogType::Error, message); }
    static void Exception(std::string_view message) { Write(LogType::Exception, message); }
    // An error whose stack trace text opens with the line of code that reported it ("file:line");
    // the message stays as given.
    static void ErrorAt(std::string_view message, std::string_view location);
    // Inside a catch block: logs the exception being handled at level exception, as
    // "<where>: <its message>" ("<where>: unknown exception" for a value of another type).
    static void CaughtException(std::string_view where);

    // Returns an id for RemoveListener.
    static int AddMainThreadListener(LogHandler handler);
    static int AddThreadedListener(LogHandler handler);
    static void RemoveListener(int id);

    // The thread that runs the frame loop; set by the engine when it starts (defaults to the
    // thread that first logs or calls this).
    static void SetMainThread();
    static bool IsMainThread();

    // stderr sink: "[level] message" lines; off with SetStderr(false) (keel run --quiet).
    static void SetStderr(bool enabled);

    static const char* LevelName(LogType type);
    // A text of the calling thread's stack, one frame a line.
    static std::string CaptureStackTrace(int skipFrames = 1);

private:
    static void Deliver(LogType type, std::string_view message, const std::string& trace);
};

}  // namespace keel::engine
