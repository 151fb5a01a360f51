#include "search/schnittstelle/grenzen.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// Truncates a time to whole ms, inside 0..unlimited (doubles past the int64
// range would make the conversion undefined).
std::int64_t ganzeMs(double ms) {
    if (!(ms > 0))
        return 0;
    if (ms >= double(UnbegrenzteZeit))
        return UnbegrenzteZeit;
    return static_cast<std::int64_t>(ms);
}

}  // namespace

std::int64_t Suchgrenzen_t::jetzt() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Suchgrenzen_t::setze(const Suchparameter_t& p) {
    startzeit = jetzt();
    knotenModus = p.knotenModus;
    basiszeit = weicheGrenze = harteGrenze = UnbegrenzteZeit;
    knotenGrenze = harteKnotenGrenze = UnbegrenzteKnoten;
    tiefenGrenze = KeineTiefenGrenze;

    if (p.matt > 0 || p.infinite) {
        // A mate in m needs 2m - 1 plies; the extra iterations let the search
        // confirm it. Compared before computing so huge numbers cannot overflow.
        if (p.infinite)
            tiefenGrenze = KeineTiefenGrenze;
        else
            tiefenGrenze = p.matt > (KeineTiefenGrenze - 3) / 2 ? KeineTiefenGrenze : std::int32_t(2 * p.matt + 3);
        return;
    }
    // A depth limit alone searches to that depth; with a clock, a time per
    // move or a node limit, both hold and the first one reached ends it.
    if (p.tiefe > 0) {
        tiefenGrenze = p.tiefe > KeineTiefenGrenze ? KeineTiefenGrenze : std::int32_t(p.tiefe - 1);
        if (!p.uhr && p.eigeneZeit <= 0 && p.movetime <= 0 && p.knoten <= 0)
            return;
    }
    // The most any limit may be on the clock that was given.
    std::int64_t rest = UnbegrenzteZeit;
    if (p.uhr || p.eigeneZeit > 0) {
        const std::int64_t zeit = std::min(p.eigeneZeit, UnbegrenzteZeit);
        rest = std::max<std::int64_t>(1, zeit - std::min(UhrReserve, zeit / 4));
    }
    if (p.movetime > 0) {
        harteGrenze = std::min({p.movetime, UnbegrenzteZeit, rest});
        return;
    }
    if (p.knoten > 0) {
        // Fixed-node matches compare engines at the count they were given:
        // the search stops there, also inside an iteration.
        knotenGrenze = harteKnotenGrenze = std::min(p.knoten, UnbegrenzteKnoten);
        return;
    }

    // Clock: spread the remaining time over o moves, o growing with the moves
    // to go and saturating near 50; keep a reserve of 200 ms for the pipe, and
    // of a quarter of the increment, at most 100 ms, on each increment.
    const int n = p.movestogo >= 1 && p.movestogo <= 99 ? int(p.movestogo) : 99;
    const std::int64_t t = p.eigeneZeit > 250 ? std::min(p.eigeneZeit - 200, UnbegrenzteZeit) : 50;
    const std::int64_t inkrement = std::clamp<std::int64_t>(p.eigenesInkrement, 0, UnbegrenzteZeit);
    const std::int64_t i = inkrement - std::min<std::int64_t>(inkrement / 4, 100);
    const double o = 50.0 * (2.0 / (1.0 + std::exp(-2.1 * n / 50.0)) - 1.0) + 0.5;
    const double r = std::pow(1.6, 1.0 - o);
    const double T = double(t), I = double(i);

    // Each value is cut to whole ms as it is computed; the adjustments work
    // on the cut values. The base time counts the increment once: twice, it
    // spent more than each move brings, and at 10 s + 0.1 s the clock ran
    // down to the increment by move 40.
    basiszeit = ganzeMs(I + T / o);
    weicheGrenze = ganzeMs(3 * I + T * ((1 - r) / 10 + r));
    harteGrenze = std::min({t, rest, ganzeMs(4 * I + T * ((1 - r) / 7 + r))});
    if (1.2 * double(weicheGrenze) > double(harteGrenze))
        weicheGrenze = ganzeMs(double(harteGrenze) / 1.2);
    if (2 * basiszeit > weicheGrenze)
        basiszeit = weicheGrenze / 2;
    if (4 * basiszeit < weicheGrenze)
        weicheGrenze = 4 * basiszeit;
}

std::int64_t Suchgrenzen_t::vergangen(std::int64_t knoten) const {
    return knotenModus ? knoten : jetzt() - startzeit;
}

bool Suchgrenzen_t::weicheGrenzeErreicht(std::int64_t knoten) const {
    return vergangen(knoten) >= weicheGrenze;
}

bool Suchgrenzen_t::harteGrenzeErreicht(std::int64_t knoten) const {
    return knoten >= harteKnotenGrenze || vergangen(knoten) >= harteGrenze;
}

bool Suchgrenzen_t::naechsteIteration(std::int64_t knoten, int tiefe, double x) const {
    if (tiefe > tiefenGrenze || knoten >= knotenGrenze)
        return false;
    const std::int64_t e = vergangen(knoten);
    // An iteration takes about as long as all before it together.
    if (e >= weicheGrenze || 2.2 * double(e) > double(weicheGrenze))
        return false;
    return (std::max(x, 0.0) + 17.0) / (1.2 * double(e) + 0.001) > 25.0 / double(basiszeit);
}
