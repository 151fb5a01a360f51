/*
 * Builds the UCI lines of a bench run and can carry out the same run in this process. The option
 * lines at the head of that list also set up the in-process searcher, so the two ways start alike.
 * A run goes from argument checks through one searcher shared by the positions to a sum of node
 * counts, printed after the clock has stopped.
 */
#include "tools/bench.h"

#include <chrono>
#include <cstdio>

#include "board/partie.h"

namespace {

// A whole argument as a number from `minimum` to `maximum`; false otherwise.
bool liesArgument(const char* text, int minimum, int maximum, int& wert) {
    const char* ende = nullptr;
    const std::int64_t n = liesGanzzahl(text, &ende);
    // The range is checked on the 64-bit value, before the cast: 4294967304 would otherwise wrap
    // to 8 and pass as a depth. Trailing characters, as in "8x", also fail.
    if (ende == text || *ende || n < minimum || n > maximum)
        return false;
    wert = int(n);
    return true;
}

}  // namespace

std::vector<std::string> benchBefehle(int tiefe, int hashMb) {
    std::vector<std::string> zeilen = {
        "setoption name Hash value " + std::to_string(hashMb),
        "setoption name OwnBook value false",
        "setoption name NumberOfProcessors value 1",
        "setoption name UCI_Chess960 value true",
    };
    for (const char* fen : BenchPositionen) {
        zeilen.push_back("setoption name Clear Hash");
        zeilen.push_back(std::string("position fen ") + fen);
        zeilen.push_back("go depth " + std::to_string(tiefe));
    }
    return zeilen;
}

BenchSucher_t::BenchSucher_t(int hashMb, int threads) : tabellenBytes_(std::size_t(hashMb) << 20) {
    // The loop ends at the first line that is not a setoption, so the depth of 1 given here is
    // never used. The thread count must be set after it, because the list itself asks for one
    // processor.
    for (const std::string& zeile : benchBefehle(1, hashMb)) {
        if (zeile.rfind("setoption ", 0) != 0)
            break;
        (void)optionen_.setze(zeile.c_str());
    }
    optionen_.setzeZahl(OptNumberOfProcessors, threads);
}

void BenchSucher_t::leereTabelle() { sucher_.richteTabelleEin(tabellenBytes_, true); }

std::int64_t BenchSucher_t::suche(const char* fen, int tiefe, bool leeren) {
    if (leeren)
        leereTabelle();
    Partie_t partie;
    Knoteninfo_t k;
    if (!setzePartie(partie, k, fen))
        return 0;
    Suchparameter_t p;
    p.tiefe = tiefe;
    grenzen_.setze(p);
    sucher_.starte(partie, optionen_, 0, grenzen_, ausgabe_);
    // The search is started without the synchronous flag, so its end is awaited before the node
    // count is read.
    sucher_.warteBisFertig();
    return sucher_.knoten();
}

std::int64_t benchLauf(std::vector<std::int64_t>* proPosition, int tiefe, int hashMb) {
    BenchSucher_t bench(hashMb);
    std::int64_t summe = 0;
    for (const char* fen : BenchPositionen) {
        const std::int64_t n = bench.suche(fen, tiefe);
        summe += n;
        // Counts are appended, so entries the caller already has in the vector stay.
        if (proPosition)
            proPosition->push_back(n);
    }
    return summe;
}

int laufeBench(int anzahl, char* const* argumente) {
    if (anzahl > 2) {
        std::fprintf(stderr, "bench: usage: bench [DEPTH [HASH]]\n");
        return 1;
    }
    int tiefe = BenchTiefe, hashMb = BenchHashMb;
    if (anzahl > 0 && !liesArgument(argumente[0], 1, BenchMaxTiefe, tiefe)) {
        std::fprintf(stderr, "bench: depth \"%s\" is not a number from 1 to %d\n", argumente[0], BenchMaxTiefe);
        return 1;
    }
    const Option_t& hash = UciOptionen[OptHash];
    if (anzahl > 1 && !liesArgument(argumente[1], int(hash.minimum), int(hash.maximum), hashMb)) {
        std::fprintf(stderr, "bench: hash \"%s\" is not a number of MB from %lld to %lld\n", argumente[1],
                     static_cast<long long>(hash.minimum), static_cast<long long>(hash.maximum));
        return 1;
    }
    std::vector<std::int64_t> proPosition;
    const auto start = std::chrono::steady_clock::now();
    const std::int64_t knoten = benchLauf(&proPosition, tiefe, hashMb);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    for (std::size_t i = 0; i < proPosition.size(); ++i)
        std::printf("position %2zu nodes %lld\n", i + 1, static_cast<long long>(proPosition[i]));
    std::printf("depth %d hash %d time %lld ms\n", tiefe, hashMb, static_cast<long long>(ms));
    // A run under one millisecond divides by 1 instead of 0; 50000 nodes in 250 ms give 50000 *
    // 1000 / 250 = 200000 nps.
    std::printf("%lld nodes %lld nps\n", static_cast<long long>(knoten),
                static_cast<long long>(knoten * 1000 / (ms > 0 ? ms : 1)));
    std::fflush(stdout);
    return 0;
}

int fuehreAusBench(int argc, char** argv) {
    return laufeBench(argc - 2, argv + 2);
}
