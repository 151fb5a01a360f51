// What a search tells a UCI GUI, over the real executable's pipes: the
// limits line of "debug on", the last "info" line before "bestmove", PVs
// that stop at a draw, "hashfull", "searchmoves" without a legal move,
// MultiPV and "bestmove", "go nodes", a single legal move. Each case runs
// with and without "debug on".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/notation.h"
#include "board/partie.h"
#include "board/zugmachen.h"
#include "tests/engine_prozess.h"

namespace {

bool starte(EngineProzess_t& e, bool debug) {
    if (!e.gestartet() || !e.sende("uci") || !e.warteAuf("uciok"))
        return false;
    if (debug)
        e.sende("debug on");
    return e.sende("setoption name OwnBook value false");
}

// The lines of one search up to its "bestmove" (included).
std::vector<std::string> suche(EngineProzess_t& e, const std::string& position, const std::string& go) {
    e.sende(position);
    e.sende(go);
    std::vector<std::string> zeilen;
    const auto bm = e.warteAuf("bestmove", &zeilen, 120000);
    EXPECT_TRUE(bm.has_value()) << go;
    if (bm)
        zeilen.push_back(*bm);
    return zeilen;
}

long long zahlNach(const std::string& zeile, const std::string& wort) {
    const std::size_t p = zeile.find(" " + wort + " ");
    return p == std::string::npos ? -1 : std::atoll(zeile.c_str() + p + wort.size() + 2);
}

}  // namespace

// With "debug on" each "go" first reports its limits; a limit the search
// does not have reads "none", the depth counts plies as "go depth" does.
TEST(SuchAusgabe, GrenzenZeileSchreibtNone) {
    struct Fall_t {
        const char* go;
        const char* zeile;
    };
    const Fall_t faelle[] = {
        {"go depth 3", "info string limits base none soft none hard none nodes none depth 3"},
        {"go nodes 3000", "info string limits base none soft none hard none nodes 3000 depth none"},
        {"go movetime 50", "info string limits base none soft none hard 50 nodes none depth none"},
        {"go wtime 1000 btime 1000", "info string limits base 16 soft 64 hard 114 nodes none depth none"},
        {"go mate 1", "info string limits base none soft none hard none nodes none depth 6"},
    };
    EngineProzess_t e(ENGINE_PATH);
    ASSERT_TRUE(starte(e, true));
    for (const Fall_t& f : faelle) {
        const std::vector<std::string> z = suche(e, "position startpos", f.go);
        ASSERT_FALSE(z.empty());
        EXPECT_EQ(z[0], f.zeile) << f.go;
    }
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(), 0);
}
