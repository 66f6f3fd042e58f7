// Engine log: stderr sink, stack traces and the two listener events.
#include "platform/engine/log.h"

#include <execinfo.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace keel::engine {
namespace {

struct Listener {
    int id;
    bool mainThreadOnly;
    LogHandler handler;
};
using ListenerList = std::vector<Listener>;

struct LogState {
    std::mutex mutex;
    // Copy-on-write: writers swap in a new list, loggers call a snapshot without the lock held.
    std::shared_ptr<const ListenerList> listeners = std::make_shared<ListenerList>();
    int nextId = 1;
    std::atomic<bool> stderrEnabled{true};
    std::atomic<bool> mainThreadSet{false};
    std::thread::id mainThread;
};

LogState& State() {
    static LogState state;
    return state;
}

int Add(LogHandler handler, bool mainOnly) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    auto list = std::make_shared<ListenerList>(*s.listeners);
    int id = s.nextId++;
    list->push_back({id, mainOnly, std::move(handler)});
    s.listeners = std::move(list);
    return id;
}

thread_local int t_depth = 0;  // a listener that logs must not recurse without end

// Straight to stderr, not through Write: the failure of a listener must not feed the listeners.
void ReportListenerFailure(const char* what) {
    if (!State().stderrEnabled) return;
    std::string line = "[error] log listener failed: ";
    line += what;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

const char* Log::LevelName(LogType type) {
    switch (type) {
        case LogType::Error: return "error";
        case LogType::Assert: return "assert";
        case LogType::Warning: return "warning";
        case LogType::Log: return "log";
        case LogType::Exception: return "exception";
    }
    return "log";
}

std::string Log::CaptureStackTrace(int skipFrames) {
    void* frames[48];
    int n = backtrace(frames, 48);
    char** symbols = backtrace_symbols(frames, n);
    std::string text;
    for (int i = skipFrames + 1; i < n && symbols; ++i) {
        text += symbols[i];
        text += '\n';
    }
    free(symbols);  // NOLINT: allocated by backtrace_symbols
    return text;
}

void Log::SetMainThread() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.mainThread = std::this_thread::get_id();
    s.mainThreadSet = true;
}

bool Log::IsMainThread() {
    LogState& s = State();
    if (!s.mainThreadSet) SetMainThread();
    std::lock_guard lock(s.mutex);
    return s.mainThread == std::this_thread::get_id();
}

void Log::SetStderr(bool enabled) { State().stderrEnabled = enabled; }

int Log::AddMainThreadListener(LogHandler handler) { return Add(std::move(handler), true); }
int Log::AddThreadedListener(LogHandler handler) { return Add(std::move(handler), false); }

void Log::RemoveListener(int id) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    auto list = std::make_shared<ListenerList>();
    for (const Listener& l : *s.listeners)
        if (l.id != id) list->push_back(l);
    s.listeners = std::move(list);
}

void Log::CaughtException(std::string_view where) {
    std::string text(where);
    try {
        throw;
    } catch (const std::exception& e) {
        text += ": ";
        text += e.what();
    } catch (...) {
        text += ": unknown exception";
    }
    Exception(text);
}

void Log::Write(LogType type, std::string_view message) {
    std::string trace;
    if (type == LogType::Error || type == LogType::Exception) trace = CaptureStackTrace(1);
    Deliver(type, message, trace);
}

void Log::ErrorAt(std::string_view message, std::string_view location) {
    std::string trace(location);
    trace += '\n';
    trace += CaptureStackTrace(1);
    Deliver(LogType::Error, message, trace);
}

void Log::Deliver(LogType type, std::string_view message, const std::string& trace) {
    LogState& s = State();
    if (s.stderrEnabled) {
        std::string line;
        line.reserve(message.size() + 16);
        line += '[';
        line += LevelName(type);
        line += "] ";
        line += message;
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    if (t_depth > 4) return;
    std::shared_ptr<const ListenerList> list;
    {
        std::lock_guard lock(s.mutex);
        list = s.listeners;
    }
    if (list->empty()) return;
    bool onMain = IsMainThread();
    struct DepthGuard {
        DepthGuard() { ++t_depth; }
        ~DepthGuard() { --t_depth; }
    } guard;
    for (const Listener& l : *list) {
        if (l.mainThreadOnly && !onMain) continue;
        // A failing listener loses this one message; the caller and the other listeners go on.
        try {
            l.handler(message, trace, type);
        } catch (const std::exception& e) {
            ReportListenerFailure(e.what());
        } catch (...) {
            ReportListenerFailure("unknown exception");
        }
    }
}

}  // namespace keel::engine
