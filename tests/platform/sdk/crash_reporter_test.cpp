// Crash reporting on the desktop: a report for a real fatal signal in a child process, reports
// for uncaught exceptions, and the tail of log lines they carry.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "platform/sdk/desktop_crash_reporter.h"
#include "platform/sdk/log_tail.h"
#include "tests/platform/sdk/sdk_fixture.h"

using namespace keel;

namespace {

class CrashReports : public keel::testing::SdkTest {
protected:
    // The log tail is shared by the whole process, so lines left by earlier tests would otherwise
    // turn up in the reports compared here.
    CrashReports() { sdk::LogTail::Clear(); }
    // Waits (at most 20 s) for the child and returns its wait status; kills it when late.
    static int Reap(pid_t child) {
        // With WNOHANG, waitpid gives 0 while the child still runs, so only the child's own pid
        // ends the polling. A late child is killed and then waited for without WNOHANG, which
        // leaves no zombie; its status then reports SIGKILL.
        int status = 0;
        for (int i = 0; i < 2000; ++i) {
            if (::waitpid(child, &status, WNOHANG) == child) return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ADD_FAILURE() << "the child did not end";
        return status;
    }
};

// Address 16 lies in the first page, which is normally unmapped, so the write raises SIGSEGV.
// Without inlining, the crash keeps a stack frame of its own.
[[gnu::noinline]] void CrashByBadAccess() {
    volatile uintptr_t address = 16;  // read at run time: the compiler cannot see the fault
    *reinterpret_cast<volatile int*>(address) = 1;
}

}  // namespace

// The crash happens in a forked child, because the signal has to end a process. The child inherits
// the data folder's path, so the parent can read the report there once it has the wait status.
TEST_F(CrashReports, FatalSignalInAChildWritesTheReportAndStillKills) {
    struct Case {
        int signal;
        const char* line;
        void (*crash)();
    };
    for (Case c : {Case{SIGSEGV, "signal: 11 SIGSEGV", &CrashByBadAccess},
                   Case{SIGABRT, "signal: 6 SIGABRT", [] { std::abort(); }}}) {
        SCOPED_TRACE(c.line);
        // Each pass expects exactly one report, so the one from the pass before has to go.
        std::filesystem::remove_all(data() / sdk::CRASH_REPORT_FOLDER);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The reporter is set up after the fork, so the signal handling it installs stays in
            // the child and the test process keeps its own.
            sdk::DesktopCrashReporter reporter;
            reporter.Init("0123456789");
            reporter.CatchUncaught();
            engine::Log::Info("loading the battle scene");
            engine::Log::Warning("texture missing: hero.png");
            c.crash();
            ::_exit(0);  // not reached
        }
        const int status = Reap(child);
        // A handler that wrote the report and then exited would show up as a normal exit. The
        // child must still die by the same signal, so that whoever waits for it sees the real
        // cause.
        EXPECT_TRUE(WIFSIGNALED(status));
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), c.signal);
        }
        auto files = Files(sdk::CRASH_REPORT_FOLDER);
        ASSERT_EQ(files.size(), 1u);
        // Searching backwards from position 0 can only match at the start, so a result of 0 means
        // "starts with".
        EXPECT_EQ(files[0].filename().string().rfind("crash-", 0), 0u);
        EXPECT_NE(files[0].filename().string().find("-" + std::to_string(child) + ".txt"),
                  std::string::npos);
        const std::string report = ReadFile(files[0]);
        EXPECT_EQ(
            report.rfind("Keel crash report\n" + std::string(c.line) +
                             "\napp: 0123456789\npid: " + std::to_string(child) + "\nbacktrace:\n",
                         0),
            0u)
            << report;
        const size_t tail = report.find("last log lines:\n");
        ASSERT_NE(tail, std::string::npos) << report;
        // "backtrace:\n" is 11 characters long, so an empty backtrace would put the tail at
        // exactly +11 and fail this check.
        EXPECT_GT(tail, report.find("backtrace:\n") + 12);  // some frames
        // Compared up to the end of the report: nothing may follow the two log lines.
        EXPECT_EQ(report.substr(tail),
                  "last log lines:\n[log] loading the battle scene\n[warning] texture missing: "
                  "hero.png\n");
    }
}

TEST_F(CrashReports, UncaughtExceptionsBecomeReportsWithTheirTrace) {
    sdk::DesktopCrashReporter reporter;
    reporter.Init("0123456789");
    reporter.SetDebugMode(false);
    // Makes no report, and its line is missing from the tail checked below, which begins with
    // "opening the shop".
    engine::Log::Exception("before reporting is on");  // not caught yet
    reporter.CatchUncaught();
    engine::Log::Info("opening the shop");
    engine::Log::Error("an error is no crash");
    std::thread worker([] {
        try {
            throw std::runtime_error("bad shop data");
        } catch (...) {
            // Called inside the catch block, where the exception is still current; its text is
            // joined to the given context as "ShopView.Update: bad shop data". It runs on a worker
            // thread to show that exceptions off the main thread are reported too.
            engine::Log::CaughtException("ShopView.Update");
        }
    });
    // Joined before the folder is read, so the worker has finished reporting.
    worker.join();
    auto files = Files(sdk::CRASH_REPORT_FOLDER);
    // One file only: neither the early exception nor the logged error makes a report.
    ASSERT_EQ(files.size(), 1u);
    const std::string report = ReadFile(files[0]);
    EXPECT_EQ(report.rfind("Keel error report\napp: 0123456789\nmessage: ShopView.Update: bad shop "
                           "data\nstack trace:\n",
                           0),
              0u)
        << report;
    // The exception's own line closes the tail, so it has to be noted before the report is
    // written.
    EXPECT_NE(report.find("last log lines:\n[log] opening the shop\n[error] an error is no "
                          "crash\n[exception] ShopView.Update: bad shop data\n"),
              std::string::npos)
        << report;
    // ReportError is never called directly here; its entry comes from the logged exception.
    EXPECT_EQ(sdk::SdkCallLog::Names(),
              (std::vector<std::string>{"crash.Init", "crash.SetDebugMode", "crash.CatchUncaught",
                                        "crash.ReportError"}));
}

TEST_F(CrashReports, ErrorReportsAreCappedPerRun) {
    sdk::DesktopCrashReporter reporter;
    reporter.CatchUncaught();
    // Five more than the cap, each with its own message, so the limit cannot be mistaken for the
    // merging of equal reports.
    for (int i = 0; i < sdk::DesktopCrashReporter::MAX_ERROR_REPORTS + 5; ++i)
        reporter.ReportError("e" + std::to_string(i), "");
    EXPECT_EQ(Files(sdk::CRASH_REPORT_FOLDER).size(),
              size_t(sdk::DesktopCrashReporter::MAX_ERROR_REPORTS));
}

TEST(LogTail, KeepsTheLastLinesCutAndOnOneLineEach) {
    sdk::LogTail::Clear();
    for (int i = 0; i < sdk::LogTail::LINES + 3; ++i)
        sdk::LogTail::Note("line " + std::to_string(i));
    sdk::LogTail::Note(std::string(1000, 'x'));
    sdk::LogTail::Note("two\nparts");
    std::vector<std::string> lines = sdk::LogTail::Lines();
    ASSERT_EQ(lines.size(), size_t(sdk::LogTail::LINES));
    EXPECT_EQ(lines.front(), "line 5");
    // The long note is cut to LINE_BYTES - 1 characters, not dropped or split over several
    // entries.
    EXPECT_EQ(lines[lines.size() - 2], std::string(sdk::LogTail::LINE_BYTES - 1, 'x'));
    // A line break inside a note becomes a space, so one note stays one line in a report.
    EXPECT_EQ(lines.back(), "two parts");
}
