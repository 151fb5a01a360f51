// What a search tells a UCI GUI, over the real executable's pipes: the
// limits line of "debug on", the last "info" line before "bestmove", PVs
// that stop at a draw, "hashfull", "searchmoves" without a legal move,
// MultiPV and "bestmove", "go nodes", a single legal move. Each case runs
// with and without "debug on".
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "board/notation.h"
#include "board/partie.h"
#include "board/zugmachen.h"
#include "tests/engine_prozess.h"
#include "tests/frontend/zug_hilfe.h"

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

namespace {

// The moves after "pv", or nothing.
std::vector<std::string> pvVon(const std::string& zeile) {
    std::vector<std::string> zuege;
    const std::size_t p = zeile.find(" pv ");
    if (p == std::string::npos)
        return zuege;
    std::size_t a = p + 4;
    while (a < zeile.size()) {
        std::size_t b = zeile.find(' ', a);
        if (b == std::string::npos)
            b = zeile.size();
        zuege.push_back(zeile.substr(a, b - a));
        a = b + 1;
    }
    return zuege;
}

std::string zugVon(const std::string& bestmove) {
    const std::size_t ende = bestmove.find(' ', 9);
    return bestmove.substr(9, ende == std::string::npos ? std::string::npos : ende - 9);
}

// The last line before "bestmove" that is not a "currmove" line.
std::string letzteInfo(const std::vector<std::string>& zeilen) {
    for (std::size_t i = zeilen.size(); i-- > 0;)
        if (zeilen[i].rfind("info ", 0) == 0 && zeilen[i].find("currmove") == std::string::npos)
            return zeilen[i];
    return "";
}

// Plays `position` ("position startpos|fen ... [moves ...]") on our own game
// record and then the line; true when every move is legal and no
// move follows one that drew the game by threefold repetition or the
// fifty-move rule.
bool pvEndetAmRemis(const std::string& position, const std::vector<std::string>& pv, std::string& fehler) {
    Partie_t p;
    Knoteninfo_t k[2];
    int a = 0;
    const std::size_t m = position.find(" moves ");
    const std::string stellung = position.substr(9, m == std::string::npos ? std::string::npos : m - 9);
    if (!setzePartie(p, k[0], stellung == "startpos" ? nullptr : stellung.c_str() + 4)) {
        fehler = "bad position";
        return false;
    }
    std::vector<std::string> zuege;
    if (m != std::string::npos)
        for (std::size_t s = m + 7; s < position.size();) {
            std::size_t e = position.find(' ', s);
            if (e == std::string::npos)
                e = position.size();
            zuege.push_back(position.substr(s, e - s));
            s = e + 1;
        }
    for (const std::string& z : zuege)
        if (!spieleZugText(p, k, a, z)) {
            fehler = "bad game move " + z;
            return false;
        }
    for (std::size_t i = 0; i < pv.size(); ++i) {
        if (!spieleZugText(p, k, a, pv[i])) {
            fehler = "illegal pv move " + pv[i];
            return false;
        }
        const int r = remisArt(p, k[a].schluessel, true);
        if ((r == DreifachWiederholt || r == FuenfzigZuege) && i + 1 < pv.size()) {
            fehler = "pv continues after a draw at move " + std::to_string(i + 1);
            return false;
        }
    }
    return true;
}

}  // namespace

// The last "info" line before "bestmove" is a whole one for the move
// played: depth, seldepth, score, nodes, nps, time, hashfull and a PV that
// starts with the best move, and no shallower than any line before it; also
// when the output rules hid the PV lines of the first second, after a stop,
// and with a single legal move.
TEST(SuchAusgabe, LetzteInfoZeileBeschreibtDieSuche) {
    struct Fall_t {
        const char* position;
        const char* go;
        int tiefe;  // expected depth of the last line, 0: any
    };
    const Fall_t faelle[] = {
        {"position fen 3r2k1/1b2bppp/p1p1p3/2pr4/2N4P/3P2P1/PPP2PK1/R1B1R3 w - - 7 20", "go depth 7", 7},
        {"position startpos", "go depth 1", 1},
        {"position startpos moves e2e4", "go nodes 20000", 0},
        {"position startpos", "go movetime 200", 0},
        {"position startpos moves d2d4 d7d5", "go wtime 2000 btime 2000", 0},
        {"position fen k7/8/8/8/8/8/1r6/K7 w - - 0 1", "go wtime 10000 btime 10000", 1},
        {"position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go depth 6", 0},
    };
    for (const bool debug : {false, true}) {
        EngineProzess_t e(ENGINE_PATH);
        ASSERT_TRUE(starte(e, debug));
        for (const Fall_t& f : faelle) {
            const std::vector<std::string> z = suche(e, f.position, f.go);
            ASSERT_FALSE(z.empty());
            const std::string info = letzteInfo(z);
            const std::string zug = zugVon(z.back());
            SCOPED_TRACE(std::string(f.go) + (debug ? " (debug)" : "") + ": " + info);
            ASSERT_EQ(info.rfind("info depth ", 0), 0u);
            for (const char* wort : {"seldepth", "nodes", "nps", "time", "hashfull"})
                EXPECT_GE(zahlNach(info, wort), 0) << wort;
            EXPECT_NE(info.find(" score "), std::string::npos);
            const std::vector<std::string> pv = pvVon(info);
            ASSERT_FALSE(pv.empty());
            EXPECT_EQ(pv[0], zug);
            long long tiefste = 0;
            for (const std::string& zeile : z)
                if (zeile.rfind("info depth ", 0) == 0)
                    tiefste = std::max(tiefste, std::atoll(zeile.c_str() + 11));
            EXPECT_EQ(std::atoll(info.c_str() + 11), tiefste);
            if (f.tiefe) {
                EXPECT_EQ(std::atoll(info.c_str() + 11), f.tiefe);
            }
        }
        // Stopped during an iteration.
        e.sende("position startpos");
        e.sende("go infinite");
        std::vector<std::string> z;
        ASSERT_TRUE(e.warteAuf("info", &z, 60000).has_value());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        e.sende("stop");
        const auto bm = e.warteAuf("bestmove", &z);
        ASSERT_TRUE(bm.has_value());
        const std::vector<std::string> pv = pvVon(letzteInfo(z));
        ASSERT_FALSE(pv.empty()) << letzteInfo(z);
        EXPECT_EQ(pv[0], zugVon(*bm));
        e.sende("quit");
        EXPECT_EQ(e.warteAufEnde(), 0);
    }
}

// No PV continues past a position that the game's history and the line
// make a threefold repetition, or past the fifty-move rule; every PV line
// is played out on our own game record.
TEST(SuchAusgabe, PvEndetBeiRemis) {
    const char* const positionen[] = {
        "position startpos moves g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1",
        "position startpos moves g1f3 g8f6 f3g1 f6g8 g1f3",
        "position fen 8/8/4k3/8/8/3K4/8/R7 w - - 97 120",
        "position fen 8/5k2/8/8/8/2Q5/8/4K3 w - - 98 150",
        "position fen 6k1/6p1/6Q1/8/8/8/q5PP/7K b - - 90 60",
    };
    for (const bool debug : {false, true}) {
        EngineProzess_t e(ENGINE_PATH);
        ASSERT_TRUE(starte(e, debug));
        for (const char* position : positionen) {
            for (const char* go : {"go depth 9", "go nodes 30000"}) {
                e.sende("setoption name Clear Hash");
                const std::vector<std::string> z = suche(e, position, go);
                for (const std::string& zeile : z) {
                    const std::vector<std::string> pv = pvVon(zeile);
                    std::string fehler;
                    if (!pv.empty()) {
                        EXPECT_TRUE(pvEndetAmRemis(position, pv, fehler)) << position << ": " << zeile << ": " << fehler;
                    }
                }
            }
        }
        e.sende("quit");
        EXPECT_EQ(e.warteAufEnde(), 0);
    }
}

// Table of single searches: "hashfull" after many tiny searches counts
// only this search's entries; "searchmoves" with no legal move searches
// every move; "go nodes N" stops within the node-check interval of N;
// with MultiPV the best move is that of the "multipv 1" line.
TEST(SuchAusgabe, EinzelneSuchen) {
    for (const bool debug : {false, true}) {
        EngineProzess_t e(ENGINE_PATH);
        ASSERT_TRUE(starte(e, debug));
        // The table's generation once wrapped to that of empty entries
        // every 16th search: a tiny search reported "hashfull 1000".
        for (int i = 0; i < 40; ++i) {
            const std::vector<std::string> z = suche(e, "position startpos", "go depth 2");
            EXPECT_LT(zahlNach(letzteInfo(z), "hashfull"), 50) << i << ": " << letzteInfo(z);
        }
        for (const char* go : {"go depth 3 searchmoves", "go depth 3 searchmoves a1a1 zz9 e2e5"}) {
            const std::vector<std::string> z = suche(e, "position startpos", go);
            ASSERT_FALSE(z.empty());
            EXPECT_NE(z.back(), "bestmove 0000") << go;
            EXPECT_NE(letzteInfo(z), "") << go;
        }
        for (const long long n : {1000LL, 20000LL, 150000LL}) {
            const std::vector<std::string> z =
                suche(e, "position startpos moves e2e4 e7e5", "go nodes " + std::to_string(n));
            const long long knoten = zahlNach(letzteInfo(z), "nodes");
            EXPECT_LE(knoten, n + 256) << letzteInfo(z);
            EXPECT_GE(knoten, n * 9 / 10) << letzteInfo(z);
        }
        e.sende("setoption name MultiPV value 3");
        for (const char* position : {"position startpos", "position fen 4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1",
                                     "position fen 7k/8/8/8/8/8/8/R3K2R w KQ - 0 1"}) {
            const std::vector<std::string> z = suche(e, position, "go depth 7");
            std::string eins;
            for (const std::string& zeile : z)
                if (zeile.rfind("info multipv 1 ", 0) == 0)
                    eins = zeile;
            ASSERT_FALSE(pvVon(eins).empty()) << position;
            EXPECT_EQ(pvVon(eins)[0], zugVon(z.back())) << position << ": " << eins;
        }
        e.sende("setoption name MultiPV value 1");
        e.sende("quit");
        EXPECT_EQ(e.warteAufEnde(), 0);
    }
}
