// make bench: searches the bench positions and prints, as its last two
// lines, the bench signature (total nodes) and the speed.
#include <chrono>
#include <cstdio>

#include "bench/bench_positionen.h"

int main() {
    std::vector<std::int64_t> proPosition;
    const auto start = std::chrono::steady_clock::now();
    const std::int64_t knoten = benchLauf(&proPosition);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    for (std::size_t i = 0; i < proPosition.size(); ++i)
        std::printf("position %2zu nodes %lld\n", i + 1, static_cast<long long>(proPosition[i]));
    std::printf("time %lld ms\n", static_cast<long long>(ms));
    std::printf("nodes %lld\n", static_cast<long long>(knoten));
    std::printf("nps %lld\n", static_cast<long long>(knoten * 1000 / (ms > 0 ? ms : 1)));
    return 0;
}
