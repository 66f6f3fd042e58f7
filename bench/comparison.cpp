// The console table as Google Benchmark prints it, then one line per comparison.
#include "bench/comparison.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

namespace keel::bench {
namespace {

// One measurement of a row: nanoseconds per item (or per iteration), and bytes per second when
// the row counts bytes. Aggregate rows (stddev) carry the statistic of each instead.
struct Sample {
    double ns = 0;
    double rate = 0;  // items per second, 0 when the row counts none
    double bytesPerSecond = 0;
};

// What one row name collected: each repetition, and the aggregates Google Benchmark computed.
struct Row {
    std::vector<Sample> runs;
    std::map<std::string, Sample> aggregates;  // "mean", "median", "stddev", ...

    double Median(double Sample::*field) const {
        if (auto m = aggregates.find("median"); m != aggregates.end()) return m->second.*field;
        std::vector<double> v;
        for (const Sample& s : runs) v.push_back(s.*field);
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    // Time per item.
    double Nanoseconds() const {
        const double rate = Median(&Sample::rate);
        return rate > 0 ? 1e9 / rate : Median(&Sample::ns);
    }
    // Standard deviation over mean, of the rate where the row counts items; 0 for one run.
    double Spread() const {
        auto mean = aggregates.find("mean"), stddev = aggregates.find("stddev");
        if (mean != aggregates.end() && stddev != aggregates.end()) {
            const bool rated = mean->second.rate > 0;
            const double m = rated ? mean->second.rate : mean->second.ns;
            const double s = rated ? stddev->second.rate : stddev->second.ns;
            return m > 0 ? s / m : 0;
        }
        if (runs.size() < 2) return 0;
        const bool rated = runs.front().rate > 0;
        double sum = 0, squares = 0;
        for (const Sample& r : runs) sum += rated ? r.rate : r.ns;
        const double m = sum / static_cast<double>(runs.size());
        for (const Sample& r : runs) squares += std::pow((rated ? r.rate : r.ns) - m, 2);
        return m > 0 ? std::sqrt(squares / static_cast<double>(runs.size() - 1)) / m : 0;
    }
    int64_t repetitions = 1;
};

// Keeps each row's measurements while the table is printed.
class ComparisonReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            Row& row = m_rows[r.run_name.str()];
            row.repetitions = r.repetitions;
            if (r.run_type == Run::RT_Aggregate) {
                // Percentages (cv) are not times; the spread is derived from mean and stddev.
                if (r.aggregate_unit == benchmark::kTime) row.aggregates[r.aggregate_name] = SampleOf(r);
            } else {
                row.runs.push_back(SampleOf(r));
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Print(const Comparison& c) const {
        auto a = m_rows.find(c.ours), b = m_rows.find(c.base);
        if (a == m_rows.end() || b == m_rows.end()) return;  // filtered out or failed
        const double ours = a->second.Nanoseconds(), base = b->second.Nanoseconds();
        if (base <= 0) return;
        const double ratio = ours / base;
        std::string line = "  " + Pad(c.what, 60) + " " + Format(ours) + " vs " + Format(base);
        line += "  ratio " + Fixed(ratio, 2);
        if (c.maxRatio > 0)
            line += std::string(ratio <= c.maxRatio ? "  (goal <= " : "  (NOT MET: goal <= ") +
                    Fixed(c.maxRatio, 2) + ")";
        const double bytesPerSecond = a->second.Median(&Sample::bytesPerSecond);
        if (bytesPerSecond > 0) {
            const double mbps = bytesPerSecond / 1e6;
            line += "  " + Fixed(mbps, 0) + " MB/s";
            if (c.minMegabytesPerSecond > 0)
                line += std::string(mbps >= c.minMegabytesPerSecond ? " (goal >= " : " (NOT MET: goal >= ") +
                        Fixed(c.minMegabytesPerSecond, 0) + " MB/s)";
        }
        const int64_t reps = std::min(a->second.repetitions, b->second.repetitions);
        if (reps > 1)
            line += "  [median of " + std::to_string(reps) + ", spread " + Fixed(100 * a->second.Spread(), 1) +
                    "% / " + Fixed(100 * b->second.Spread(), 1) + "%]";
        std::printf("%s\n", line.c_str());
    }

private:
    static Sample SampleOf(const Run& r) {
        Sample s;
        s.ns = r.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
        if (auto items = r.counters.find("items_per_second"); items != r.counters.end()) s.rate = items->second.value;
        if (auto bytes = r.counters.find("bytes_per_second"); bytes != r.counters.end())
            s.bytesPerSecond = bytes->second.value;
        return s;
    }

    // A time in the unit that suits it: ns below 10 us, us below 10 ms, else ms.
    static std::string Format(double ns) {
        const auto [scale, unit] = ns >= 1e7   ? std::pair{1e6, "ms"}
                                   : ns >= 1e4 ? std::pair{1e3, "us"}
                                               : std::pair{1.0, "ns"};
        char text[32];
        std::snprintf(text, sizeof text, "%9.1f %s", ns / scale, unit);
        return text;
    }
    static std::string Fixed(double v, int decimals) {
        char text[32];
        std::snprintf(text, sizeof text, "%.*f", decimals, v);
        return text;
    }
    static std::string Pad(std::string s, size_t width) {
        if (s.size() < width) s.resize(width, ' ');
        return s;
    }

    std::map<std::string, Row> m_rows;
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
