// The parallel search's speed: the bench positions searched to a fixed depth
// with a given number of threads, one fresh searcher, the table cleared
// before each position. Prints per position and in total the time to reach
// the depth, the nodes and the nodes per second, and the split statistics.
// Compare runs with 1 and 2 threads on an otherwise idle machine:
//
//     build/bench/bench_parallel 1 9
//     build/bench/bench_parallel 2 9
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/ausgabe.h"
#include "frontend/bench.h"
#include "frontend/grenzen.h"
#include "frontend/optionen.h"
#include "frontend/uci_interface.h"
#include "search/splitpunkt.h"

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::atoi(argv[1]) : 2;
    const int tiefe = argc > 2 ? std::atoi(argv[2]) : BenchTiefe;
    if (threads < 1 || threads > MaxArbeiter + 1 || tiefe < 1 || tiefe > BenchMaxTiefe) {
        std::fprintf(stderr, "usage: bench_parallel [THREADS 1..32 [DEPTH 1..64]]\n");
        return 1;
    }
    Suche_t sucher;
    TestAusgabe_t ausgabe;
    Suchgrenzen_t grenzen;
    std::atomic<bool> beenden{false};
    UciInterface_t uci(sucher, UciOptionen, grenzen, ausgabe, beenden);
    const int positionen = int(sizeof BenchPositionen / sizeof BenchPositionen[0]);
    int nummer = 0;
    std::int64_t summeKnoten = 0, summeMs = 0;
    for (const std::string& zeile : benchBefehle(tiefe, BenchHashMb)) {
        if (zeile.rfind("setoption name NumberOfProcessors", 0) == 0) {
            uci.verarbeite(("setoption name NumberOfProcessors value " + std::to_string(threads)).c_str());
            continue;
        }
        if (zeile.rfind("go ", 0) != 0) {
            uci.verarbeite(zeile.c_str());
            continue;
        }
        const auto start = std::chrono::steady_clock::now();
        uci.verarbeite(zeile.c_str());
        sucher.warteBisFertig();
        const std::int64_t ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        const std::int64_t n = sucher.knoten();
        summeKnoten += n;
        summeMs += ms;
        std::printf("position %2d nodes %10lld time %6lld ms\n", ++nummer, static_cast<long long>(n),
                    static_cast<long long>(ms));
        if (nummer == positionen) {
            const SplitStatistik_t st = sucher.splitverwaltung().statistikLesen();
            std::printf("threads %d depth %d\n", threads, tiefe);
            std::printf("split points %lld joins %lld (by waiting masters %lld) fail-highs %lld\n",
                        static_cast<long long>(st.geoeffnet), static_cast<long long>(st.beitritte),
                        static_cast<long long>(st.hilfen), static_cast<long long>(st.abbrueche));
            std::printf("%lld nodes %lld ms %lld nps\n", static_cast<long long>(summeKnoten),
                        static_cast<long long>(summeMs),
                        static_cast<long long>(summeKnoten * 1000 / (summeMs > 0 ? summeMs : 1)));
        }
    }
    uci.verarbeite("quit");
    return 0;
}
