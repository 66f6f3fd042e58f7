// The content build of a tree holding one large asset against the plain file copies its output
// needs, measured in the same run: keel pack streams an asset into its bundle and the package's
// first copy, so its time should stay near the copies' and its memory near the one buffer its
// check reads (the peak resident size of the process is printed as the rss_mb counter).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/pack/content_build.h"
#include "bench/comparison.h"
#include "platform/engine/log.h"

namespace {

namespace fs = std::filesystem;
using namespace keel;

constexpr size_t ASSET_BYTES = size_t{200} << 20;  // the 200 MB asset of the field report

void Put(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A source tree of one bundle holding a 200 MB audio clip (stored, not deflated), built once.
const fs::path& Tree() {
    static const fs::path root = [] {
        fs::path dir = fs::temp_directory_path() / ("keel_pack_bench_" + std::to_string(::getpid()));
        fs::path src = dir / "src";
        Put(src / "bundles.json", R"({"bundles": [{"name": "big", "assets": ["Assets/Res/big/"]}]})");
        Put(src / "version.txt", "1.0\n");
        Put(src / "Lua/main.lua", "function Main() end\n");
        Put(src / "package/settings.json", R"({"applicationId": "bench"})");
        Put(src / "package/resources/channel.json", R"({"channel": "bench"})");
        // Written a piece at a time, so that the set-up itself adds nothing to the peak.
        fs::path clip = src / "Assets/Res/big/clip.wav";
        fs::create_directories(clip.parent_path());
        std::ofstream out(clip, std::ios::binary);
        std::string piece(size_t{1} << 20, '\x5a');
        out.write("RIFF\0\0\0\0WAVE", 12);
        for (size_t n = 12; n < ASSET_BYTES; n += piece.size())
            out.write(piece.data(), static_cast<std::streamsize>(std::min(piece.size(), ASSET_BYTES - n)));
        return dir;
    }();
    return root;
}

double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_PackLargeAsset(benchmark::State& state) {
    engine::Log::SetStderr(false);
    const fs::path& dir = Tree();
    for (auto _ : state) {
        app::pack::PackSummary summary;
        std::string error;
        if (!app::pack::BuildContent({dir / "src", dir / "out", "/usr/share/lua/5.1", {}, {}}, &summary,
                                     &error))
            state.SkipWithError(error.c_str());
    }
    state.counters["rss_mb"] = PeakRssMb();
}

// What the outputs need at the least: the asset copied into the server folder and the package.
void BM_CopyLargeAssetTwice(benchmark::State& state) {
    const fs::path& dir = Tree();
    fs::path clip = dir / "src/Assets/Res/big/clip.wav";
    for (auto _ : state) {
        fs::copy_file(clip, dir / "copy1", fs::copy_options::overwrite_existing);
        fs::copy_file(clip, dir / "copy2", fs::copy_options::overwrite_existing);
    }
    state.counters["rss_mb"] = PeakRssMb();
}

BENCHMARK(BM_CopyLargeAssetTwice)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PackLargeAsset)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    int rc = keel::bench::RunAndCompare(
        argc, argv,
        {{"keel pack of a 200 MB asset vs copying it twice", "BM_PackLargeAsset/iterations:3",
          "BM_CopyLargeAssetTwice/iterations:3"}});
    std::filesystem::remove_all(Tree());
    return rc;
}
