// Evaluation speed over a fixed set of positions replayed from the shared
// master games, with warm caches as in a search: evaluations per second, the
// share of each term group, and the allocation count (must stay 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "eval/bewertung.h"
#include "eval/erkenner.h"
#include "eval/terme.h"
#include "tests/eval/stellungen.h"

namespace {

std::atomic<long> Anforderungen{0};

const std::vector<Testknoten_t>& stellungen() {
    static const std::vector<Testknoten_t> knoten = [] {
        std::vector<Testknoten_t> alle =
            ladePartieStellungen(std::string(DATA_DIR) + "/games/masters-elite-1950-2025-400.pgn", 25);
        std::vector<Testknoten_t> b =
            ladePartieStellungen(std::string(DATA_DIR) + "/games/masters-classic-champions-400.pgn", 25);
        alle.insert(alle.end(), b.begin(), b.end());
        return alle;
    }();
    return knoten;
}

void BM_Bewerte(benchmark::State& state) {
    const auto& knoten = stellungen();
    auto c = std::make_unique<Bewertungscaches_t>();
    for (const Testknoten_t& t : knoten) benchmark::DoNotOptimize(bewerte(t.s, t.k, *c));  // warm up
    long allokationen = 0;  // counted around the evaluations only, not the framework's bookkeeping
    for (auto _ : state) {
        const long vorher = Anforderungen.load();
        for (const Testknoten_t& t : knoten) benchmark::DoNotOptimize(bewerte(t.s, t.k, *c));
        allokationen += Anforderungen.load() - vorher;
    }
    const double n = double(knoten.size());
    state.counters["positions"] = n;
    state.counters["evals/s"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["allocs"] = double(allokationen);
}
BENCHMARK(BM_Bewerte)->Unit(benchmark::kMicrosecond);

void BM_BewerteMitErkenner(benchmark::State& state) {
    const auto& knoten = stellungen();
    auto c = std::make_unique<Bewertungscaches_t>();
    for (const Testknoten_t& t : knoten) benchmark::DoNotOptimize(bewerteMitErkenner(t.s, t.k, *c));
    long allokationen = 0;
    for (auto _ : state) {
        const long vorher = Anforderungen.load();
        for (const Testknoten_t& t : knoten) benchmark::DoNotOptimize(bewerteMitErkenner(t.s, t.k, *c));
        allokationen += Anforderungen.load() - vorher;
    }
    state.counters["evals/s"] = benchmark::Counter(double(knoten.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["allocs"] = double(allokationen);
}
BENCHMARK(BM_BewerteMitErkenner)->Unit(benchmark::kMicrosecond);

// Each term group timed alone over the set, as it runs inside the evaluation
// (warm caches; king safety with fixed attack weights). Each group run alone
// pays the memory traffic over the position set again, so the groups add up to
// more than one evaluation ("groups/eval"); the shares are percent of the
// groups' sum. "pawns_cold/eval" is the pawn structure computed without its
// cache, relative to one whole evaluation.
void BM_Anteile(benchmark::State& state) {
    const auto& knoten = stellungen();
    auto c = std::make_unique<Bewertungscaches_t>();
    for (const Testknoten_t& t : knoten) benchmark::DoNotOptimize(bewerte(t.s, t.k, *c));
    double ganz = 0, bauern = 0, mobilitaet = 0, figuren = 0, koenig = 0, kalt = 0;
    // Thread CPU time: the machine is shared, wall time would count the neighbours.
    auto jetzt = [] {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
    };
    auto miss = [&](double& summe, auto&& f) {
        const double a = jetzt();
        f();
        summe += jetzt() - a;
    };
    for (auto _ : state) {
        miss(ganz, [&] {
            for (const Testknoten_t& t : knoten) benchmark::DoNotOptimize(bewerte(t.s, t.k, *c));
        });
        miss(bauern, [&] {
            for (const Testknoten_t& t : knoten) {
                benchmark::DoNotOptimize(materialEintrag(t.s, t.k.materialSchluessel, c->material).u);
                benchmark::DoNotOptimize(bauernInfo(t.s, t.k.bauernSchluessel, c->bauern).wert);
            }
        });
        miss(mobilitaet, [&] {
            int g;
            for (const Testknoten_t& t : knoten) {
                benchmark::DoNotOptimize(terme::mobilitaet(t.s, t.k, Weiss, g));
                benchmark::DoNotOptimize(terme::mobilitaet(t.s, t.k, Schwarz, g));
            }
        });
        miss(figuren, [&] {
            for (const Testknoten_t& t : knoten) {
                const Bauerninfo_t& b = bauernInfo(t.s, t.k.bauernSchluessel, c->bauern);
                benchmark::DoNotOptimize(terme::figuren(t.s, t.k, b, Weiss));
                benchmark::DoNotOptimize(terme::figuren(t.s, t.k, b, Schwarz));
            }
        });
        miss(koenig, [&] {
            for (const Testknoten_t& t : knoten) {
                const Materialeintrag_t& m = materialEintrag(t.s, t.k.materialSchluessel, c->material);
                const Bauerninfo_t& b = bauernInfo(t.s, t.k.bauernSchluessel, c->bauern);
                if (m.t() > 0) {
                    benchmark::DoNotOptimize(terme::koenigAktivitaet(t.s, t.k, b, Weiss));
                    benchmark::DoNotOptimize(terme::koenigAktivitaet(t.s, t.k, b, Schwarz));
                }
                if (m.u > 0) {
                    const int gewicht[2] = {30, 30};
                    const Schutzeintrag_t& sch = terme::schutz(t.s, t.k, b, c->schutz);
                    benchmark::DoNotOptimize(terme::koenigSicherheit(t.s, t.k, b, sch, m.weiss, m.schwarz, gewicht));
                }
            }
        });
        miss(kalt, [&] {
            Bauerninfo_t b;
            for (const Testknoten_t& t : knoten) {
                berechneBauern(t.s, t.k.bauernSchluessel, b);
                benchmark::DoNotOptimize(b.wert);
            }
        });
    }
    const double summe = bauern + mobilitaet + figuren + koenig;
    state.counters["pawns+material_%"] = 100 * bauern / summe;
    state.counters["mobility_%"] = 100 * mobilitaet / summe;
    state.counters["pieces_%"] = 100 * figuren / summe;
    state.counters["king_%"] = 100 * koenig / summe;
    state.counters["groups/eval"] = summe / ganz;
    state.counters["pawns_cold/eval"] = kalt / ganz;
}
BENCHMARK(BM_Anteile)->Unit(benchmark::kMillisecond);

}  // namespace

// All kept out of line: inlined into a caller, GCC sees the malloc of this
// new meet a sized delete and warns of a mismatch.
[[gnu::noinline]] void* operator new(std::size_t n) {
    Anforderungen.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

BENCHMARK_MAIN();
