// The update flow's file-list difference over two 100,000-entry lists (1% of the tags changed,
// 0.5% of the paths new) against the scan that looks through the older list from its first line
// for every entry of the newer one. Both give the same paths; that is checked before timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/comparison.h"
#include "shell/update/file_list.h"

namespace {

using keel::shell::FileListEntry;

constexpr int ENTRIES = 100000;

struct Lists {
    std::string newer, older;
};

const Lists& TheLists() {
    static const Lists lists = [] {
        Lists l;
        char line[96];
        for (int i = 0; i < ENTRIES; ++i) {
            std::snprintf(line, sizeof line, "data/bundle_%06d|%064d\n", i, i);
            l.older += line;
            if (i % 200 == 0) std::snprintf(line, sizeof line, "data/new_%06d|%064d\n", i, i);
            else if (i % 100 == 0) std::snprintf(line, sizeof line, "data/bundle_%06d|%064d\n", i, i + 1);
            l.newer += line;
        }
        return l;
    }();
    return lists;
}

// For each newer entry, the older list is searched from its first line; the first line with the
// same path decides.
std::vector<std::string> QuadraticDifference(std::string_view newer, std::string_view older) {
    std::vector<FileListEntry> o = keel::shell::ParseFileList(older);
    std::vector<std::string> fetch;
    for (const FileListEntry& n : keel::shell::ParseFileList(newer)) {
        const FileListEntry* found = nullptr;
        for (const FileListEntry& e : o)
            if (e.path == n.path) {
                found = &e;
                break;
            }
        if (!found || found->tag != n.tag) fetch.emplace_back(n.path);
    }
    return fetch;
}

void BM_FileListDifference(benchmark::State& state) {
    const Lists& l = TheLists();
    for (auto _ : state) benchmark::DoNotOptimize(keel::shell::FileListDifference(l.newer, l.older));
}
BENCHMARK(BM_FileListDifference)->Unit(benchmark::kMillisecond);

void BM_QuadraticScan(benchmark::State& state) {
    const Lists& l = TheLists();
    for (auto _ : state) benchmark::DoNotOptimize(QuadraticDifference(l.newer, l.older));
}
BENCHMARK(BM_QuadraticScan)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    const Lists& l = TheLists();
    std::vector<std::string> ours = keel::shell::FileListDifference(l.newer, l.older);
    if (ours != QuadraticDifference(l.newer, l.older) || ours.size() != 1000) {
        std::fprintf(stderr, "the two differences disagree\n");
        return 1;
    }
    return keel::bench::RunAndCompare(
        argc, argv,
        {{"file-list difference of two 100,000-entry lists vs the first-occurrence scan",
          "BM_FileListDifference", "BM_QuadraticScan/iterations:1"}});
}
