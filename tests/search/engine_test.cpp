// The real executables over their pipes: the bench signature of both
// builds, the "go" limits, pondering, bad input and whole games.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_positionen.h"
#include "board/notation.h"
#include "board/partie.h"
#include "board/zugmachen.h"
#include "tests/engine_prozess.h"

namespace {

// The bench signature: total nodes of the bench (bench/bench_positionen.h).
// Changes with any change of search or evaluation; update it here and in the
// commit message ("Bench: N").
constexpr std::int64_t BenchSignatur = 1738986;

long long zahlNach(const std::string& zeile, const std::string& wort) {
    const std::size_t p = zeile.find(" " + wort + " ");
    return p == std::string::npos ? -1 : std::atoll(zeile.c_str() + p + wort.size() + 2);
}

bool starte(EngineProzess_t& e) {
    if (!e.gestartet() || !e.sende("uci"))
        return false;
    return e.warteAuf("uciok").has_value();
}

// Sum over the searches of the node count in the last iteration-statistics
// line (debug on prints one per iteration).
std::int64_t benchUeberPipes(const std::string& pfad) {
    EngineProzess_t e(pfad);
    if (!starte(e))
        return -1;
    e.sende("debug on");
    std::int64_t summe = 0;
    for (const std::string& zeile : benchBefehle()) {
        e.sende(zeile);
        if (zeile.rfind("go ", 0) != 0)
            continue;
        std::vector<std::string> davor;
        if (!e.warteAuf("bestmove", &davor, 120000))
            return -2;
        long long knoten = -1;
        for (const std::string& z : davor)
            if (z.rfind("info depth", 0) == 0 && z.find(" score ") == std::string::npos)
                knoten = zahlNach(z, "nodes");
        if (knoten < 0)
            return -3;
        summe += knoten;
    }
    e.sende("quit");
    return e.warteAufEnde() == 0 ? summe : -4;
}

TEST(BenchTest, SignatureInProcess) {
    EXPECT_EQ(benchLauf(), BenchSignatur);
}

TEST(BenchTest, SignatureOfBothExecutables) {
    EXPECT_EQ(benchUeberPipes(ENGINE_PATH), BenchSignatur);
    EXPECT_EQ(benchUeberPipes(ENGINE_POPCNT_PATH), BenchSignatur);
}

// The last line of a "bench" run ("N nodes M nps"), and N from it (-1 when
// the line is not of that form or the program failed).
std::int64_t benchProgramm(const std::string& pfad, const std::vector<std::string>& argumente,
                           std::string* letzte = nullptr) {
    EngineProzess_t e(pfad, argumente);
    e.schliesseEingabe();
    std::string zeile;
    while (const auto z = e.liesZeile(120000))
        zeile = *z;
    if (letzte)
        *letzte = zeile;
    long long knoten = -1, nps = -1;
    int gelesen = 0;
    if (e.warteAufEnde() != 0 || std::sscanf(zeile.c_str(), "%lld nodes %lld nps%n", &knoten, &nps, &gelesen) != 2 ||
        gelesen != int(zeile.size()) || nps <= 0)
        return -1;
    return knoten;
}

// "bench" on the command line of both executables and the bench program
// behind "make bench" print the same signature, and with DEPTH and HASH what
// the same bench gives in this process.
TEST(BenchTest, CommandLineModeAndBenchProgram) {
    std::string letzte;
    EXPECT_EQ(benchProgramm(ENGINE_PATH, {"bench"}, &letzte), BenchSignatur) << letzte;
#ifdef BENCH_SIGNATUR_PATH
    EXPECT_EQ(benchProgramm(BENCH_SIGNATUR_PATH, {}, &letzte), BenchSignatur) << letzte;
    EXPECT_EQ(benchProgramm(BENCH_SIGNATUR_PATH, {"5", "4"}), benchLauf(nullptr, 5, 4));
#endif
    const std::int64_t klein = benchLauf(nullptr, 5, 4);
    EXPECT_NE(klein, BenchSignatur);
    EXPECT_EQ(benchProgramm(ENGINE_PATH, {"bench", "5", "4"}), klein);
    EXPECT_EQ(benchProgramm(ENGINE_POPCNT_PATH, {"bench", "5", "4"}), klein);
}

TEST(BenchTest, BadArgumentsAreRefused) {
    const std::vector<std::string> faelle[] = {
        {"bench", "0"}, {"bench", "x"}, {"bench", "65"}, {"bench", "5x"}, {"bench", "5", "0"}, {"bench", "5", "32001"},
    };
    for (const auto& argumente : faelle) {
        EngineProzess_t e(ENGINE_PATH, argumente);
        e.schliesseEingabe();
        EXPECT_FALSE(e.liesZeile()) << argumente.back();
        EXPECT_EQ(e.warteAufEnde(), 1) << argumente.back();
        EXPECT_NE(e.fehlerAusgabe().find("bench: "), std::string::npos) << argumente.back();
    }
    // With more arguments "bench" is no mode: the engine reports them and
    // reads its protocol as always.
    EngineProzess_t e(ENGINE_PATH, {"bench", "5", "4", "1"});
    ASSERT_TRUE(starte(e));
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(), 0);
    EXPECT_NE(e.fehlerAusgabe().find("illegal command line argument argv[1] = \"bench\""), std::string::npos);
}

TEST(EngineGoTest, LimitsEndTheSearch) {
    EngineProzess_t e(ENGINE_PATH);
    ASSERT_TRUE(starte(e));
    e.sende("setoption name OwnBook value false");
    e.sende("debug on");
    e.sende("position startpos");
    e.sende("go depth 5");
    std::vector<std::string> davor;
    ASSERT_TRUE(e.warteAuf("bestmove", &davor));
    long long tiefe = 0;
    for (const std::string& z : davor)
        if (z.rfind("info depth", 0) == 0)
            tiefe = std::max(tiefe, zahlNach(z, "depth") < 0 ? std::atoll(z.c_str() + 11) : zahlNach(z, "depth"));
    EXPECT_EQ(tiefe, 5);
    e.sende("debug off");
    for (const char* go : {"go nodes 5000", "go movetime 200", "go wtime 1000 btime 1000 winc 10 binc 10",
                           "go wtime 300 btime 300 movestogo 1", "go depth 3 searchmoves h2h3"}) {
        e.sende(go);
        const auto zeile = e.warteAuf("bestmove");
        ASSERT_TRUE(zeile) << go;
        if (std::string(go).find("searchmoves") != std::string::npos) {
            EXPECT_EQ(zeile->substr(0, 13), "bestmove h2h3");
        }
    }
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(), 0);
}

TEST(EngineGoTest, PonderInfiniteAndStop) {
    EngineProzess_t e(ENGINE_PATH);
    ASSERT_TRUE(starte(e));
    e.sende("setoption name OwnBook value false");
    e.sende("position startpos moves e2e4");
    e.sende("go ponder wtime 60000 btime 60000");
    // Nothing but info lines while pondering.
    for (auto z = e.liesZeile(300); z; z = e.liesZeile(300))
        EXPECT_NE(z->rfind("bestmove", 0), 0u) << *z;
    e.sende("ponderhit");
    EXPECT_TRUE(e.warteAuf("bestmove"));
    // A mate found while pondering waits for the ponderhit, then ends at once.
    e.sende("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    e.sende("go ponder wtime 60000 btime 60000");
    for (auto z = e.liesZeile(300); z; z = e.liesZeile(300))
        EXPECT_NE(z->rfind("bestmove", 0), 0u) << *z;
    e.sende("ponderhit");
    const auto matt = e.warteAuf("bestmove");
    ASSERT_TRUE(matt);
    EXPECT_EQ(matt->substr(0, 13), "bestmove d1d8");
    e.sende("position startpos");
    e.sende("go infinite");
    for (auto z = e.liesZeile(300); z; z = e.liesZeile(300))
        EXPECT_NE(z->rfind("bestmove", 0), 0u) << *z;
    e.sende("stop");
    EXPECT_TRUE(e.warteAuf("bestmove"));
    e.sende("go ponder wtime 60000 btime 60000");
    e.sende("stop");
    EXPECT_TRUE(e.warteAuf("bestmove"));
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(), 0);
}

TEST(EngineGoTest, BadInputNeitherCrashesNorHangs) {
    EngineProzess_t e(ENGINE_PATH);
    ASSERT_TRUE(starte(e));
    e.sende("setoption name OwnBook value false");
    e.sende("stop");
    e.sende("ponderhit");
    e.sende("position startpos");
    int erwartet = 0;
    for (const char* go : {"go depth -5", "go depth", "go nodes -1", "go movetime -100", "go wtime -1 btime -1",
                           "go wtime 99999999999999999999 btime 5", "go movestogo 0 wtime 10", "go mate -3",
                           "go searchmoves zz9 a1a1", "go excludemoves e2e4 junk", "go depth 2 nodes 1 movetime 1",
                           "go mate 1", "go nodes 99999999999999999999 depth 4"}) {
        e.sende(go);
        if (std::string(go).find("wtime -1") != std::string::npos || std::string(go).find("9999999999") != std::string::npos)
            e.sende("stop");
        ++erwartet;
    }
    // "position" and "go" during a finite search wait their turn without
    // stopping it.
    e.sende("go depth 7");
    e.sende("position fen 8/8/8/8/8/8/8/k6K w - - 0 1");
    e.sende("go depth 3");
    erwartet += 2;
    for (int i = 0; i < erwartet; ++i)
        ASSERT_TRUE(e.warteAuf("bestmove")) << i;
    for (int i = 0; i < 1000; ++i) {
        e.sende("go infinite");
        e.sende("stop");
    }
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(e.warteAuf("bestmove")) << i;
    e.sende("isready");
    EXPECT_TRUE(e.warteAuf("readyok"));
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(), 0);
}

// One game at a short time control between two engine processes; a message
// on an illegal or missing move or a flag fall. The clocks run on the time
// each engine reports for its own search (its last "info ... time"), checked
// against the clock it was given: the test's own wall time would count the
// machine's load, not the engine's time keeping.
std::string spielePartie(const std::vector<std::string>& weiss, const std::vector<std::string>& schwarz,
                         std::int64_t zeitMs, std::int64_t inkrementMs) {
    EngineProzess_t w(ENGINE_PATH, weiss), s(ENGINE_PATH, schwarz);
    if (!starte(w) || !starte(s))
        return "start";
    EngineProzess_t* seite[2] = {&w, &s};
    for (EngineProzess_t* e : seite) {
        e->sende("setoption name OwnBook value false");
        e->sende("debug on");
    }
    Partie_t p;
    Knoteninfo_t k;
    (void)setzePartie(p, k, nullptr);
    std::string zuege;
    std::int64_t uhr[2] = {zeitMs, zeitMs};
    for (int ply = 0; ply < 160; ++ply) {
        int ergebnis = 0;
        if (partieEnde(p.stellung, k, ergebnis) || remisArt(p, k.schluessel, true) >= DreifachWiederholt)
            break;
        const int am = p.stellung.amZug;
        EngineProzess_t& e = *seite[am];
        e.sende("position startpos" + (zuege.empty() ? std::string() : " moves" + zuege));
        e.sende("go wtime " + std::to_string(uhr[0]) + " btime " + std::to_string(uhr[1]) + " winc " +
                std::to_string(inkrementMs) + " binc " + std::to_string(inkrementMs));
        std::vector<std::string> davor;
        const auto zeile = e.warteAuf("bestmove", &davor, 30000);
        if (!zeile)
            return "no bestmove at ply " + std::to_string(ply);
        long long verbraucht = 0;
        for (const std::string& z : davor)
            if (z.rfind("info", 0) == 0)
                verbraucht = std::max(verbraucht, zahlNach(z, "time"));
        if (verbraucht > uhr[am])
            return "flag fall at ply " + std::to_string(ply) + ": " + std::to_string(verbraucht) + " ms of " +
                   std::to_string(uhr[am]) + zuege;
        uhr[am] += inkrementMs - verbraucht;
        const std::string text = zeile->substr(9, zeile->find(' ', 9) - 9);
        const Zug z = liesZug(p.stellung, text.c_str());
        Knoteninfo_t neu;
        if (!z || !istPseudolegal(p.stellung, k, z) || !partieZug(p, z, k, neu))
            return "illegal move " + text + " after" + zuege;
        k = neu;
        zuege += " " + text;
    }
    for (EngineProzess_t* e : seite)
        e->sende("quit");
    return "";
}

TEST(EnginePartieTest, LongGamesAgainstRandomAndItself) {
    EXPECT_EQ(spielePartie({}, {"--Rnd"}, 10000, 100), "");
    EXPECT_EQ(spielePartie({"--Rnd"}, {}, 10000, 100), "");
    EXPECT_EQ(spielePartie({}, {}, 8000, 80), "");
}

}  // namespace

namespace {

TEST(BitbaseSucheTest, ProbesWhenACacheIsConfigured) {
    const std::string verzeichnis = neuerTestOrdner("qbb");
    char alt[4096];
    ASSERT_NE(getcwd(alt, sizeof alt), nullptr);
    // Bitbases are created in the working directory; the pawn's promotions
    // lead into the piece endings, so those come first. A probe needs the
    // files of both colours.
    ASSERT_EQ(chdir(verzeichnis.c_str()), 0);
    for (const char* name : {"KDK", "KTK", "KLK", "KSK", "KBK", "KKD", "KKT", "KKL", "KKS", "KKB"}) {
        EngineProzess_t erzeuger(ENGINE_PATH, {"--CreateBitbase", name});
        EXPECT_EQ(erzeuger.warteAufEnde(60000), 0) << name;
    }
    ASSERT_EQ(chdir(alt), 0);
    const std::string datei = verzeichnis + "/KBK.qbb";
    ASSERT_EQ(access(datei.c_str(), R_OK), 0);

    long long wert[2] = {};
    for (const bool mitCache : {false, true}) {
        EngineProzess_t e(ENGINE_PATH);
        ASSERT_TRUE(starte(e));
        e.sende("setoption name OwnBook value false");
        if (mitCache) {
            e.sende("setoption name BitbaseCache value 1");
            e.sende("setoption name BitbasePath value " + verzeichnis);
        }
        e.sende("debug on");
        // Kxe2 leaves king and pawn against king, won for White: the king
        // escorts the pawn.
        e.sende("position fen 8/8/8/8/8/2k5/4n1P1/5K2 w - - 0 1");
        e.sende("go depth 12");
        std::vector<std::string> davor;
        ASSERT_TRUE(e.warteAuf("bestmove", &davor, 60000));
        long long treffer = 0;
        for (const std::string& z : davor) {
            treffer = std::max(treffer, zahlNach(z, "tbhits"));
            if (z.find(" score cp ") != std::string::npos)
                wert[mitCache] = zahlNach(z, "cp");
        }
        if (mitCache)
            EXPECT_GT(treffer, 0) << (davor.empty() ? std::string() : davor.back());
        else
            EXPECT_LE(treffer, 0);
        e.sende("quit");
        EXPECT_EQ(e.warteAufEnde(), 0);
    }
    // The search adds the bitbase bias (160 cp) below the capture that enters
    // the won ending; a wrong sign or a lost probe would take it away.
    EXPECT_GT(wert[0], 200);
    EXPECT_GE(wert[1] - wert[0], 100) << "without bitbases " << wert[0] << ", with " << wert[1];
}

}  // namespace
