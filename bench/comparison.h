#pragma once
// Runs the registered benchmarks and then prints each comparison of the executable as one line:
// our row's time beside the row it is compared to (its limit), measured in the same run, their
// ratio, and whether the goal is met.
//
//   int main(int argc, char** argv) {
//       return keel::bench::RunAndCompare(argc, argv, {
//           {"frame of 10,000 Update components vs 10,000 virtual calls", "BM_Frame", "BM_Plain", 2.0},
//       });
//   }
//
// A row's time is per item where the row counts items (SetItemsProcessed), else per iteration;
// a row that counts bytes (SetBytesProcessed) also shows its throughput. With repetitions
// (--benchmark_repetitions, also with --benchmark_report_aggregates_only) each row takes the
// median of its repetitions and the line adds the spread (coefficient of variation) of both rows.
#include <string>
#include <vector>

namespace keel::bench {

struct Comparison {
    std::string what;
    std::string ours;  // benchmark row names, as the table prints them (without aggregate suffix)
    std::string base;
    double maxRatio = 0;        // goal: ours / base at most this; 0 for none
    double minMegabytesPerSecond = 0;  // goal for rows counting bytes: at least this; 0 for none
};

// Returns the exit code for main: 1 for unrecognised arguments, else 0.
int RunAndCompare(int argc, char** argv, const std::vector<Comparison>& comparisons);

}  // namespace keel::bench
