// Fetching an update folder over loopback: 2,000 files (200 MB) served by `keel serve`'s server,
// fetched with SendWebRequest (bodies dropped on arrival, and written into a folder with
// WriteFileAsync), against `curl --parallel --parallel-max 8` fetching the same URLs into a
// folder, in the same run. Rows count files, so the ratio is the ratio of wall times. Counters:
// the process's peak resident memory after the row (MB), the most open file descriptors seen
// (the server's included) and the longest frame while fetching.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/serve/static_file_server.h"
#include "bench/comparison.h"
#include "platform/engine/engine.h"
#include "platform/engine/file_write.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/web_request.h"

namespace {

using namespace keel::engine;
namespace fs = std::filesystem;

constexpr int FILES = 2000;
constexpr size_t FILE_BYTES = 100000;  // 200 MB in all

// The served folder and its server, made once.
struct Site {
    fs::path root = fs::temp_directory_path() / "keel_bench_web";
    std::vector<std::string> urls;
    std::unique_ptr<keel::app::StaticFileServer> server;

    Site() {
        fs::remove_all(root);
        fs::create_directories(root / "server");
        std::mt19937 random(7);
        std::string bytes(FILE_BYTES, '\0');
        for (int i = 0; i < FILES; ++i) {
            std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<char>(random()); });
            fs::path dir = root / "server" / ("d" + std::to_string(i % 20));
            fs::create_directories(dir);
            std::ofstream(dir / ("f" + std::to_string(i) + ".bin"), std::ios::binary) << bytes;
        }
        server = std::make_unique<keel::app::StaticFileServer>(
            keel::app::StaticServerOptions{.root = root / "server", .port = 0});
        std::string error;
        if (!server->Start(&error)) throw std::runtime_error(error);
        for (int i = 0; i < FILES; ++i)
            urls.push_back(server->url() + "d" + std::to_string(i % 20) + "/f" + std::to_string(i) + ".bin");
    }
    ~Site() {
        server.reset();
        fs::remove_all(root);
    }
    fs::path Output(int i) const { return root / "out" / ("f" + std::to_string(i) + ".bin"); }
    void FreshOutput() const {
        fs::remove_all(root / "out");
        fs::create_directories(root / "out");
    }
};

Site& TheSite() {
    static Site site;
    return site;
}

int OpenDescriptors() {
    return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Every file fetched at once through the engine; with write, each body goes to a file as it lands.
void Fetch(benchmark::State& state, bool write) {
    Site& site = TheSite();
    Log::SetStderr(false);
    double longestFrame = 0;
    int peakDescriptors = 0;
    for (auto _ : state) {
        state.PauseTiming();
        site.FreshOutput();
        state.ResumeTiming();
        Engine engine;
        std::vector<std::shared_ptr<AsyncResult<WebResponse>>> fetches;
        std::vector<std::shared_ptr<AsyncResult<keel::Unit>>> writes;
        for (const std::string& url : site.urls) fetches.push_back(SendWebRequest({.url = url}));
        size_t landed = 0, written = 0;
        std::vector<bool> seen(FILES);
        while (landed < fetches.size() || written < writes.size()) {
            auto start = std::chrono::steady_clock::now();
            engine.Tick();
            if (Time::frameCount() % 16 == 0) peakDescriptors = std::max(peakDescriptors, OpenDescriptors());
            longestFrame = std::max(longestFrame,
                                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            for (size_t i = 0; i < fetches.size(); ++i) {
                if (seen[i] || !fetches[i]->isDone()) continue;
                seen[i] = true;
                ++landed;
                if (fetches[i]->status() != AsyncStatus::Done || fetches[i]->result().body.size() != FILE_BYTES) {
                    state.SkipWithError(("fetch failed: " + fetches[i]->error()).c_str());
                    return;
                }
                if (write) writes.push_back(WriteFileAsync(site.Output(static_cast<int>(i)), fetches[i]->result().body));
                fetches[i].reset();  // the body is freed as soon as it has been used
            }
            written = static_cast<size_t>(std::count_if(writes.begin(), writes.end(), [](auto& w) { return w->isDone(); }));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        engine.Shutdown();
    }
    state.SetItemsProcessed(state.iterations() * FILES);
    state.counters["peak_MB"] = PeakMegabytes();
    state.counters["longest_frame_ms"] = longestFrame;
    state.counters["peak_fds"] = peakDescriptors;
}

void BM_SendWebRequest(benchmark::State& state) { Fetch(state, false); }
void BM_SendWebRequestIntoFolder(benchmark::State& state) { Fetch(state, true); }

// The same URLs with the curl tool, eight transfers at a time, each into its own file.
void BM_CurlParallel8IntoFolder(benchmark::State& state) {
    Site& site = TheSite();
    fs::path config = site.root / "curl.config";
    {
        std::ofstream out(config);
        for (int i = 0; i < FILES; ++i)
            out << "url = \"" << site.urls[static_cast<size_t>(i)] << "\"\noutput = \"" << site.Output(i).string() << "\"\n";
    }
    std::string command = "curl --parallel --parallel-max 8 --no-progress-meter --show-error --fail -K " + config.string();
    for (auto _ : state) {
        state.PauseTiming();
        site.FreshOutput();
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * FILES);
}

BENCHMARK(BM_SendWebRequest)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendWebRequestIntoFolder)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlParallel8IntoFolder)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return keel::bench::RunAndCompare(argc, argv, {
        {"2,000 files (200 MB) over loopback: SendWebRequest vs curl -Z 8", "BM_SendWebRequest/iterations:3/real_time",
         "BM_CurlParallel8IntoFolder/iterations:3/real_time"},
        {"the same into a folder with WriteFileAsync vs curl -Z 8", "BM_SendWebRequestIntoFolder/iterations:3/real_time",
         "BM_CurlParallel8IntoFolder/iterations:3/real_time"},
    });
}
