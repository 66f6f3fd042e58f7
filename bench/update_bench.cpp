// The update flow end to end: 2,000 files of 100 KB (200 MB) downloaded by UpdateView from the
// in-process static server on loopback, against `curl --parallel --parallel-max 8` fetching the
// same URLs into a folder, in the same run. Also printed: the longest frame while the update ran
// (the frame loop keeps ticking), the peak count of open file descriptors and the process's peak
// resident memory. Run: keel_bench_update [FILES] [KB_PER_FILE] [signed] (defaults 2000 and 100;
// "signed": the set is signed and the package holds the key, so every file's tag is checked).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "app/serve/static_file_server.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"
#include "shell/assets/asset_manager.h"
#include "shell/base/package_settings.h"
#include "shell/boot/boot_scene.h"
#include "shell/update/file_list.h"
#include "shell/update/update_signature.h"
#include "shell/update/update_view.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// One run writes a server folder and a package folder, serves the first, and ticks an engine by
// hand until UpdateView has finished loading; curl then fetches the same list into a separate
// folder and both wall times are printed. The server must start before settings.json is written,
// because that file holds its URL, and the package settings are reloaded once the folder is set
// and before the engine exists. Everything lives in a temporary folder named after the process id.
void Put(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Walking /proc/self/fd opens a descriptor too, so the count includes the walk's own. The server
// runs in this process, so its sockets count as well.
int OpenDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int kilobytes = argc > 2 ? std::atoi(argv[2]) : 100;
    const bool sign = argc > 3 && std::string(argv[3]) == "signed";
    const keel::shell::SigningKey key = keel::shell::NewSigningKey();
    fs::path root = fs::temp_directory_path() / ("keel_update_bench_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::path server = root / "server", package = root / "package", data = root / "data";

    // The server set: random bytes, so nothing compresses; the package holds version 1.0 and an
    // empty list, so the first-run copy is two files and the download fetches every file.
    std::mt19937_64 random(42);
    std::string list, curlConfig;
    // One buffer is refilled for each file. A size in whole kilobytes is a multiple of 8, so the
    // loop below leaves no tail unfilled: 100 KB takes 12,800 draws.
    std::string bytes(size_t(kilobytes) * 1024, '\0');
    for (int i = 0; i < files; ++i) {
        for (size_t b = 0; b + 8 <= bytes.size(); b += 8) {
            uint64_t v = random();
            std::memcpy(&bytes[b], &v, 8);
        }
        // Puts a hundred files in each folder: file 250 becomes data/2/bundle_250.
        std::string path = "data/" + std::to_string(i / 100) + "/bundle_" + std::to_string(i);
        Put(server / path, bytes);
        list += path + "|" + keel::shell::Sha256Hex(bytes) + "\n";
    }
    Put(server / "files.txt", list);
    Put(server / "version.txt", "1.1");
    if (sign) {
        // The signature is made from the version and the list text, so both must match what goes
        // into version.txt and files.txt. The package's own signature likewise covers "1.0" and an
        // empty list.
        Put(server / keel::shell::SIGNATURE_FILE, keel::shell::SignResourceSet(key, "1.1", list));
        Put(package / "assets" / keel::shell::SIGNATURE_FILE,
            keel::shell::SignResourceSet(key, "1.0", ""));
    }
    Put(package / "assets" / "version.txt", "1.0");
    Put(package / "assets" / "files.txt", "");
    Put(package / "resources" / "channel.json", R"({"channel": "bench"})");

    // Port 0 lets the system pick a free port, so the URL is read only after Start. The server
    // stays up until main returns and serves both the update and curl.
    keel::app::StaticFileServer http({server, "127.0.0.1", 0});
    std::string error;
    if (!http.Start(&error)) {
        std::fprintf(stderr, "cannot serve: %s\n", error.c_str());
        return 1;
    }
    Put(package / "settings.json", R"({"updateUrl": ")" + http.url() + R"(", "updatePublicKey": ")" +
                                       (sign ? key.publicHex : std::string()) + R"("})");

    keel::engine::Log::SetStderr(false);
    keel::engine::Application::SetPackageFolder(package.string());
    keel::engine::Application::SetWritableFolder(data.string());
    keel::shell::PackageSettings::Reload();
    double updateSeconds = 0, longestFrame = 0;
    int peakFds = 0, frames = 0;
    {
        keel::engine::Engine engine(std::make_unique<keel::engine::ManualClock>(1.0 / 60));
        keel::engine::Preferences::SetInt("xieyi", 1);
        keel::engine::GameObject* canvas = keel::engine::GameObject::Create("Canvas");
        auto* view = keel::shell::BuildUpdatePanel(canvas)->GetComponent<keel::shell::UpdateView>();
        keel::shell::AssetManager::instance()->configStr = {{"channel", "bench"}};
        // Runs one frame before the clock starts, so the panel's first tick is not part of the
        // measured time.
        engine.Tick();
        Clock::time_point start = Clock::now();
        view->StartCoroutine(view->StartLoad());
        // Three things end the loop: the load finishing, the view asking for a retry, or 600
        // seconds passing. Only the first counts as success below.
        while (!view->loadEnded && view->prompt() != keel::shell::UpdateView::Prompt::Retry &&
               Seconds(start) < 600) {
            Clock::time_point frame = Clock::now();
            engine.Tick();
            // Covers the tick alone; the descriptor count and the sleep fall outside it, though
            // both are part of updateSeconds.
            longestFrame = std::max(longestFrame, Seconds(frame));
            peakFds = std::max(peakFds, OpenDescriptors());
            ++frames;
            // Sleeps at least 1 ms per frame, so 1,000 frames add a second or more to the update's
            // time.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a frame's idle time
        }
        updateSeconds = Seconds(start);
        if (!view->loadEnded) {
            std::fprintf(stderr, "update failed: %s\n", view->failure().c_str());
            return 1;
        }
        engine.Shutdown();
    }
    // Read before the curl part, so building its config cannot raise the figure. RUSAGE_SELF
    // leaves out child processes, and Linux reports ru_maxrss in kilobytes, hence the division by
    // 1024 when printing.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);

    for (const keel::shell::FileListEntry& e : keel::shell::ParseFileList(list)) {
        fs::path out = root / "curl" / std::string(e.path);
        // curl does not create missing output folders unless told to, so they are made here,
        // before its clock starts.
        fs::create_directories(out.parent_path());
        curlConfig += "url = \"" + http.url() + std::string(e.path) + "\"\noutput = \"" +
                      out.string() + "\"\n";
    }
    Put(root / "curl.conf", curlConfig);
    Clock::time_point curlStart = Clock::now();
    // With --fail an HTTP error gives a nonzero exit status instead of saving the error page as a
    // file, which is what curlStatus relies on. The measured time includes starting the shell and
    // curl.
    std::string command = "curl --silent --no-progress-meter --fail --parallel --parallel-max 8 -K " +
                          (root / "curl.conf").string() + " 2>/dev/null";
    int curlStatus = std::system(command.c_str());
    double curlSeconds = Seconds(curlStart);

    // The size is in whole megabytes, rounded down: 2000 files of 100 KB print as 195 MB.
    std::printf("update of %d files (%d MB%s) from the loopback server, %d frames\n", files,
                files * kilobytes / 1024, sign ? ", signed, tags checked" : "", frames);
    std::printf("  UpdateView (fetch, stage, commit): %8.2f s\n", updateSeconds);
    std::printf("  curl --parallel --parallel-max 8:  %8.2f s%s\n", curlSeconds,
                curlStatus == 0 ? "" : " (curl failed)");
    // Above 1 means UpdateView took longer than curl, whose time has no staging or commit in it.
    std::printf("  ratio (ours / curl):               %8.2f\n", updateSeconds / curlSeconds);
    std::printf("  longest frame during the update:   %8.2f ms\n", longestFrame * 1e3);
    std::printf("  peak open file descriptors:        %8d\n", peakFds);
    std::printf("  peak resident memory:              %8.1f MB\n", usage.ru_maxrss / 1024.0);
    fs::remove_all(root);
    return 0;
}
