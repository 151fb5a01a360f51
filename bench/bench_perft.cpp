// Perft speed of move generation, make and take back: the full legal tree
// without the perft table, so every node is generated. Each case checks its
// leaf count, so a fast wrong generator cannot pass for a fast one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "board/partie.h"
#include "tools/perft.h"

namespace {

void perftLauf(benchmark::State& state, const char* fen, int tiefe, std::uint64_t erwartet) {
    Partie_t p;
    Knoteninfo_t k;
    if (!setzePartie(p, k, fen)) {
        state.SkipWithError("FEN not accepted");
        return;
    }
    std::uint64_t n = 0;
    for (auto _ : state) {
        Stellung_t s = p.stellung;
        n = perft(s, k, tiefe, nullptr);
        benchmark::DoNotOptimize(n);
    }
    if (n != erwartet) {
        state.SkipWithError("wrong leaf count");
        return;
    }
    state.counters["leaves"] = double(n);
    state.counters["leaves/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}

double kleinster(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

}  // namespace

// The fastest of three runs is the figure to compare: the others only add
// noise from whatever else the machine is doing.
BENCHMARK_CAPTURE(perftLauf, Start6, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 6, 119'060'324)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", kleinster)
    ->DisplayAggregatesOnly();
BENCHMARK_CAPTURE(perftLauf, Kiwipete5, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 5,
                  193'690'690)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", kleinster)
    ->DisplayAggregatesOnly();

BENCHMARK_MAIN();
