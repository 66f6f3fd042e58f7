// The console table as Google Benchmark prints it, then one line per comparison.
#include "bench/comparison.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

namespace keel::bench {
namespace {

// Keeps each row's time in nanoseconds per item while the table is printed.
class ComparisonReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            auto items = r.counters.find("items_per_second");
            m_ns[r.benchmark_name()] =
                items != r.counters.end() && items->second.value > 0
                    ? 1e9 / items->second.value
                    : r.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Print(const Comparison& c) const {
        auto a = m_ns.find(c.ours), b = m_ns.find(c.base);
        if (a == m_ns.end() || b == m_ns.end() || b->second <= 0) return;  // filtered out or failed
        std::printf("  %-60s %s vs %s  ratio %.2f\n", c.what.c_str(), Format(a->second).c_str(),
                    Format(b->second).c_str(), a->second / b->second);
    }

private:
    // A time in the unit that suits it: ns below 10 us, us below 10 ms, else ms.
    static std::string Format(double ns) {
        const auto [scale, unit] = ns >= 1e7   ? std::pair{1e6, "ms"}
                                   : ns >= 1e4 ? std::pair{1e3, "us"}
                                               : std::pair{1.0, "ns"};
        char text[32];
        std::snprintf(text, sizeof text, "%9.1f %s", ns / scale, unit);
        return text;
    }

    std::map<std::string, double> m_ns;
};

}  // namespace

int RunAndCompare(int argc, char** argv, const std::vector<Comparison>& comparisons) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ComparisonReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nComparisons (same run):\n");
    for (const Comparison& c : comparisons) reporter.Print(c);
    benchmark::Shutdown();
    return 0;
}

}  // namespace keel::bench
