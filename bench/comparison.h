#pragma once
// Runs the registered benchmarks and then prints each comparison of the executable as one line:
// our row's time beside the row it is compared to, measured in the same run, and their ratio.
//
//   int main(int argc, char** argv) {
//       return keel::bench::RunAndCompare(argc, argv, {
//           {"frame of 10,000 Update components vs 10,000 virtual calls", "BM_Frame", "BM_Plain"},
//       });
//   }
//
// A row's time is per item where the row counts items (SetItemsProcessed), else per iteration.
#include <string>
#include <vector>

namespace keel::bench {

struct Comparison {
    std::string what;
    std::string ours;  // benchmark row names, as the table prints them
    std::string base;
};

// Returns the exit code for main: 1 for unrecognised arguments, else 0.
int RunAndCompare(int argc, char** argv, const std::vector<Comparison>& comparisons);

}  // namespace keel::bench
