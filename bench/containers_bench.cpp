// The least-recently-used list of the resource cache against std::list + std::unordered_map doing
// the same work: one round inserts a new element, refreshes a present one and removes the oldest
// of a sliding window of N live elements. Rows for both come in pairs for each N.
#include <benchmark/benchmark.h>

#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/comparison.h"
#include "shell/resource/cmap_list.h"

namespace {

struct Item {
    int id = 0;
};

// The same operations over the standard containers: a node allocation per insert in each.
class StdListMap {
public:
    void InsertToHead(Item* t) {
        if (auto it = m_Map.find(t); it != m_Map.end()) {
            m_List.splice(m_List.begin(), m_List, it->second);
            return;
        }
        m_List.push_front(t);
        m_Map.emplace(t, m_List.begin());
    }
    bool Reflesh(Item* t) {
        auto it = m_Map.find(t);
        if (it == m_Map.end()) return false;
        m_List.splice(m_List.begin(), m_List, it->second);
        return true;
    }
    void Remove(Item* t) {
        auto it = m_Map.find(t);
        if (it == m_Map.end()) return;
        m_List.erase(it->second);
        m_Map.erase(it);
    }
    int Size() const { return static_cast<int>(m_Map.size()); }

private:
    std::list<Item*> m_List;
    std::unordered_map<Item*, std::list<Item*>::iterator> m_Map;
};

template <class Lru>
void InsertRefleshRemove(benchmark::State& state) {
    const std::size_t live = static_cast<std::size_t>(state.range(0));
    std::vector<Item> items(live * 2);
    Lru lru;
    for (std::size_t i = 0; i < live; ++i) lru.InsertToHead(&items[i]);
    // Three cursors walk the ring of items: the next to insert, the middle, the oldest.
    std::size_t insert = live, middle = live / 2, oldest = 0;
    const auto step = [&](std::size_t& i) { i = i + 1 == items.size() ? 0 : i + 1; };
    for (auto _ : state) {
        lru.InsertToHead(&items[insert]);
        benchmark::DoNotOptimize(lru.Reflesh(&items[middle]));
        lru.Remove(&items[oldest]);
        step(insert);
        step(middle);
        step(oldest);
    }
    if (lru.Size() != static_cast<int>(live)) state.SkipWithError("window size drifted");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

}  // namespace

int main(int argc, char** argv) {
    for (int live : {100, 1000, 10000}) {
        benchmark::RegisterBenchmark("CMapList", InsertRefleshRemove<keel::shell::CMapList<Item*>>)
            ->Arg(live);
        benchmark::RegisterBenchmark("StdListUnorderedMap", InsertRefleshRemove<StdListMap>)
            ->Arg(live);
    }
    std::vector<keel::bench::Comparison> comparisons;
    for (const char* live : {"100", "1000", "10000"}) {
        comparisons.push_back(
            {std::string("cycle with ") + live + " live: CMapList vs std::list + unordered_map",
             std::string("CMapList/") + live, std::string("StdListUnorderedMap/") + live});
    }
    return keel::bench::RunAndCompare(argc, argv, comparisons);
}
