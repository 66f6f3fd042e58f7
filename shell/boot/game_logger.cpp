// GameLogger: switch-gated forwarding to the engine log and the per-message log file writer.
#include "shell/boot/game_logger.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "shell/base/fail_if.h"

namespace keel::shell {
namespace {

struct WriterState {
    std::function<std::tm()> clock;  // empty: the local clock
    std::vector<int> listenerIds;    // one per Init
    bool failing = false;            // the last write failed (and that was reported)
};

// Text held for the file while it can't be written stops growing here (a full disk).
constexpr size_t MAX_HELD_TEXT = 4u << 20;

WriterState& Writer() {
    static WriterState state;
    return state;
}

std::tm LocalNow() {
    if (Writer().clock) return Writer().clock();
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

[[noreturn]] void ThrowFileError(int error, const std::string& what, const std::string& path) {
    throw std::system_error(error, std::generic_category(), what + " " + path);
}

// Opens, appends and closes: no handle stays open between messages.
void AppendToFile(const std::string& path, std::string_view text) {
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) ThrowFileError(errno, "cannot open log file", path);
    size_t written = std::fwrite(text.data(), 1, text.size(), file);
    int writeError = written == text.size() ? 0 : errno;
    if (std::fclose(file) != 0 && writeError == 0) writeError = errno ? errno : EIO;
    if (writeError != 0) ThrowFileError(writeError, "cannot write log file", path);
}

}  // namespace

std::string GameLogger::FormatLogStamp(const std::tm& t) {
    int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    return FormatComposite("{0:D4}{1:D2}{2:D2}{3:D2}{4:D2}{5:D2}", t.tm_year + 1900, t.tm_mon + 1,
                           t.tm_mday, hour12, t.tm_min, t.tm_sec);
}

void GameLogger::Init() {
    std::string stamp = FormatLogStamp(LocalNow());
    std::string folder = FormatComposite("{0}/gamelog/", engine::Application::WritableFolder());
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    KEEL_FAIL_IF(ec, , FormatComposite("GameLogger: cannot create the log folder {0}: {1}", folder,
                                       ec.message()));
    s_logFileSavePath = FormatComposite("{0}/output_{1}.txt", folder, stamp);
    Writer().listenerIds.push_back(engine::Log::AddMainThreadListener(&GameLogger::OnLogCallBack));
}

void GameLogger::OnLogCallBack(std::string_view condition, std::string_view stackTrace,
                               engine::LogType type) {
    if (s_logStr.size() < MAX_HELD_TEXT) {
        s_logStr.append(condition).append("\n");
        if (type == engine::LogType::Error || type == engine::LogType::Exception)
            s_logStr.append(stackTrace).append("\n");
    }
    try {
        AppendToFile(s_logFileSavePath, s_logStr + "\n");
    } catch (const std::system_error&) {
        // Reported once (the log's listener guard prints it); later failures of the same
        // outage pass silently, and the text waits for the next successful write.
        if (Writer().failing) return;
        Writer().failing = true;
        throw;
    }
    Writer().failing = false;
    s_logStr.clear();
}

void GameLogger::Log(const FormatArg& message, const engine::Object*) {
    if (s_debugLogEnable) engine::Log::Info(ToText(message));
}

void GameLogger::LogFormat(std::string_view format, std::span<const FormatArg> args) {
    if (!s_debugLogEnable) return;
    // A malformed format has already logged its error; it logs no line of its own.
    if (std::optional<std::string> text = TryFormatComposite(format, args))
        engine::Log::Info(*text);
}

void GameLogger::LogWithColor(const FormatArg& message, std::string_view color,
                              const engine::Object* context) {
    Log(FmtColor(color, message), context);
}

void GameLogger::LogRed(const FormatArg& message, const engine::Object* context) {
    LogWithColor(message, "red", context);
}

void GameLogger::LogGreen(const FormatArg& message, const engine::Object* context) {
    LogWithColor(message, "#00ff00", context);
}

void GameLogger::LogYellow(const FormatArg& message, const engine::Object* context) {
    LogWithColor(message, "yellow", context);
}

void GameLogger::LogCyan(const FormatArg& message, const engine::Object* context) {
    LogWithColor(message, "#00ffff", context);
}

void GameLogger::LogFormatWithColor(std::string_view format, std::string_view color,
                                    std::span<const FormatArg> args) {
    LogFormat(FmtColor(color, format), args);
}

void GameLogger::LogWarning(const FormatArg& message, const engine::Object*) {
    if (s_warningLogEnable) engine::Log::Warning(ToText(message));
}

void GameLogger::LogError(const FormatArg& message, const engine::Object*) {
    if (s_errorLogEnable) engine::Log::Error(ToText(message));
}

bool GameLogger::Assert(bool condition, std::string_view errorMsg) {
    if (!condition) LogError(errorMsg, nullptr);
    return condition;
}

void GameLogger::SetClockForTests(std::function<std::tm()> clock) {
    Writer().clock = std::move(clock);
}

void GameLogger::ResetForTests() {
    for (int id : Writer().listenerIds) engine::Log::RemoveListener(id);
    Writer() = WriterState{};
    s_debugLogEnable = true;
    s_warningLogEnable = true;
    s_errorLogEnable = true;
    s_logStr.clear();
    s_logFileSavePath.clear();
}

}  // namespace keel::shell
