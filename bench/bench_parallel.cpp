// The parallel search's speed: the bench positions searched to a fixed depth
// with a given number of threads, one fresh searcher, the table cleared
// before each position. Prints per position and in total the time to reach
// the depth, the nodes and the nodes per second, and the split statistics.
// Compare runs with 1 and 2 threads on an otherwise idle machine:
//
//     build/bench/bench_parallel 1 9
//     build/bench/bench_parallel 2 9
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "search/splitpunkt.h"
#include "tools/bench.h"

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::atoi(argv[1]) : 2;
    const int tiefe = argc > 2 ? std::atoi(argv[2]) : BenchTiefe;
    if (threads < 1 || threads > MaxArbeiter + 1 || tiefe < 1 || tiefe > BenchMaxTiefe) {
        std::fprintf(stderr, "usage: bench_parallel [THREADS 1..32 [DEPTH 1..64]]\n");
        return 1;
    }
    BenchSucher_t bench(BenchHashMb, threads);
    int nummer = 0;
    std::int64_t summeKnoten = 0, summeMs = 0;
    for (const char* fen : BenchPositionen) {
        const auto start = std::chrono::steady_clock::now();
        const std::int64_t n = bench.suche(fen, tiefe);
        const std::int64_t ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        summeKnoten += n;
        summeMs += ms;
        std::printf("position %2d nodes %10lld time %6lld ms\n", ++nummer, static_cast<long long>(n),
                    static_cast<long long>(ms));
    }
    const SplitStatistik_t st = bench.sucher().splitverwaltung().statistikLesen();
    std::printf("threads %d depth %d\n", threads, tiefe);
    std::printf("split points %lld joins %lld (by waiting masters %lld) fail-highs %lld\n",
                static_cast<long long>(st.geoeffnet), static_cast<long long>(st.beitritte),
                static_cast<long long>(st.hilfen), static_cast<long long>(st.abbrueche));
    std::printf("%lld nodes %lld ms %lld nps\n", static_cast<long long>(summeKnoten), static_cast<long long>(summeMs),
                static_cast<long long>(summeKnoten * 1000 / (summeMs > 0 ? summeMs : 1)));
    return 0;
}
