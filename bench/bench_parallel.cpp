// The parallel search's speed: the bench positions searched to a fixed depth
// with a given number of threads, one fresh searcher, the table cleared
// before each position (outside the measured time, which is the search's
// alone). Prints per position and in total the time to reach the depth, the
// nodes and the nodes per second, and the split statistics.
// Compare runs with 1 and 2 threads on an otherwise idle machine:
//
//     build/bench/bench_parallel 1 9
//     build/bench/bench_parallel 2 9
//
// A third argument N searches only bench position N (1-based), a fourth
// repeats that search so often, each time with a cleared table: the way to
// catch a search that explodes only in some thread interleavings.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "search/splitpunkt.h"
#include "tools/bench.h"

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::atoi(argv[1]) : 2;
    const int tiefe = argc > 2 ? std::atoi(argv[2]) : BenchTiefe;
    const int positionen = int(sizeof BenchPositionen / sizeof BenchPositionen[0]);
    const int nur = argc > 3 ? std::atoi(argv[3]) : 0;
    const int wiederholungen = argc > 4 ? std::atoi(argv[4]) : 1;
    if (threads < 1 || threads > MaxArbeiter + 1 || tiefe < 1 || tiefe > BenchMaxTiefe || nur < 0 ||
        nur > positionen || wiederholungen < 1 || (wiederholungen > 1 && nur == 0)) {
        std::fprintf(stderr, "usage: bench_parallel [THREADS 1..32 [DEPTH 1..64 [POSITION 1..%d [REPEAT]]]]\n",
                     positionen);
        return 1;
    }
    BenchSucher_t bench(BenchHashMb, threads);
    std::int64_t summeKnoten = 0, summeMs = 0;
    for (int nummer = 1; nummer <= positionen; ++nummer) {
        if (nur && nummer != nur)
            continue;
        for (int runde = 0; runde < wiederholungen; ++runde) {
            const SplitStatistik_t vorher = bench.sucher().splitverwaltung().statistikLesen();
            bench.leereTabelle();
            const auto start = std::chrono::steady_clock::now();
            const std::int64_t n = bench.suche(BenchPositionen[nummer - 1], tiefe, false);
            const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start)
                                        .count();
            const SplitStatistik_t nachher = bench.sucher().splitverwaltung().statistikLesen();
            summeKnoten += n;
            summeMs += ms;
            std::printf("position %2d nodes %10lld time %6lld ms splits %6lld joins %6lld idle %5lld ms "
                        "waiting %5lld ms\n",
                        nummer, static_cast<long long>(n), static_cast<long long>(ms),
                        static_cast<long long>(nachher.geoeffnet - vorher.geoeffnet),
                        static_cast<long long>(nachher.beitritte - vorher.beitritte),
                        static_cast<long long>((nachher.leerlaufUs - vorher.leerlaufUs) / 1000),
                        static_cast<long long>((nachher.warteUs - vorher.warteUs) / 1000));
            std::fflush(stdout);
        }
    }
    const SplitStatistik_t st = bench.sucher().splitverwaltung().statistikLesen();
    std::printf("threads %d depth %d\n", threads, tiefe);
    std::printf("split points %lld joins %lld (by waiting masters %lld) fail-highs %lld\n",
                static_cast<long long>(st.geoeffnet), static_cast<long long>(st.beitritte),
                static_cast<long long>(st.hilfen), static_cast<long long>(st.abbrueche));
    std::printf("workers idle %lld ms (%lld wakes found nothing), masters waiting %lld ms\n",
                static_cast<long long>(st.leerlaufUs / 1000), static_cast<long long>(st.leereWeckrufe),
                static_cast<long long>(st.warteUs / 1000));
    std::printf("nodes searched by workers %lld (%.1f %%)\n", static_cast<long long>(st.arbeiterKnoten),
                100.0 * double(st.arbeiterKnoten) / double(summeKnoten > 0 ? summeKnoten : 1));
    std::printf("%lld nodes %lld ms %lld nps\n", static_cast<long long>(summeKnoten), static_cast<long long>(summeMs),
                static_cast<long long>(summeKnoten * 1000 / (summeMs > 0 ? summeMs : 1)));
    return 0;
}
