// The UCI front end over the real executable's pipes: the input thread never
// waits for a search, the end of input, infinite and ponder searches that
// write their best move only when released, table work off the clock,
// options changed during a search, short clocks, castling on the wire, perft
// that "stop" and "quit" end, book commands refused during a search, and
// analysis that searches in book positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#include <unistd.h>

#include "board/notation.h"
#include "board/partie.h"
#include "board/zugmachen.h"
#include "tests/engine_prozess.h"
#include "tests/frontend/zug_hilfe.h"

namespace {

const char* const MattInEins = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";

bool starte(EngineProzess_t& e) {
    if (!e.gestartet() || !e.sende("uci") || !e.warteAuf("uciok"))
        return false;
    return e.sende("setoption name OwnBook value false");
}

// Sends "isready" and returns the lines before "readyok"; nothing when no
// "readyok" came (the engine no longer reads its input).
std::optional<std::vector<std::string>> bereit(EngineProzess_t& e, int timeoutMs = 20000) {
    e.sende("isready");
    std::vector<std::string> davor;
    if (!e.warteAuf("readyok", &davor, timeoutMs))
        return std::nullopt;
    return davor;
}

// Every line that arrives within `ms`: an engine that must stay silent about
// its best move is watched for that long.
std::vector<std::string> sammle(EngineProzess_t& e, int ms) {
    std::vector<std::string> zeilen;
    const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now());
        if (rest.count() <= 0)
            break;
        const auto z = e.liesZeile(int(rest.count()));
        if (!z)
            break;
        zeilen.push_back(*z);
    }
    return zeilen;
}

bool hatBestmove(const std::vector<std::string>& zeilen) {
    return std::any_of(zeilen.begin(), zeilen.end(), [](const std::string& z) { return z.rfind("bestmove", 0) == 0; });
}

long long zahlNach(const std::string& zeile, const std::string& wort) {
    const std::size_t p = zeile.find(" " + wort + " ");
    return p == std::string::npos ? -1 : std::atoll(zeile.c_str() + p + wort.size() + 2);
}

// The move of a "bestmove" line.
std::string zugVon(const std::string& zeile) {
    const std::size_t ende = zeile.find(' ', 9);
    return zeile.substr(9, ende == std::string::npos ? std::string::npos : ende - 9);
}

// Is `text` a legal move after `fen` (nullptr: the start position) and `zuege`?
bool istLegalerZug(const char* fen, const std::vector<std::string>& zuege, const std::string& text) {
    Partie_t p;
    Knoteninfo_t k[2];
    int a = 0;
    if (!setzePartie(p, k[0], fen))
        return false;
    auto spiele = [&](const std::string& t) { return spieleZugText(p, k, a, t); };
    for (const std::string& t : zuege)
        if (!spiele(t))
            return false;
    return spiele(text);
}

}  // namespace

TEST(UciEingabe, PositionUndGoWaehrendEinerSucheBlockierenNicht) {
    // An open-ended search is stopped by the next "position" (its best move
    // is still written); behind a finite one the command waits its turn.
    // Either way "isready", "stop" and "quit" are read at once.
    for (const char* go : {"go infinite", "go ponder", "go nodes 99999999999999999999999"}) {
        EngineProzess_t e(ENGINE_PATH);
        ASSERT_TRUE(starte(e));
        e.sende("position startpos");
        e.sende(go);
        e.sende("position startpos moves e2e4");
        const auto vorher = bereit(e);
        ASSERT_TRUE(vorher) << go;
        const bool endlich = std::string(go).find("nodes") != std::string::npos;
        if (endlich) {
            EXPECT_FALSE(hatBestmove(*vorher)) << go;
            e.sende("stop");
        }
        // The stopped search may have answered before "readyok".
        std::optional<std::string> erster;
        for (const std::string& z : *vorher)
            if (z.rfind("bestmove", 0) == 0)
                erster = z;
        if (!erster)
            erster = e.warteAuf("bestmove");
        ASSERT_TRUE(erster) << go;
        EXPECT_TRUE(istLegalerZug(nullptr, {}, zugVon(*erster))) << go << ": " << *erster;
        e.sende("go depth 2");
        const auto zweiter = e.warteAuf("bestmove");
        ASSERT_TRUE(zweiter) << go;
        EXPECT_TRUE(istLegalerZug(nullptr, {"e2e4"}, zugVon(*zweiter))) << go << ": " << *zweiter;
        e.sende("quit");
        EXPECT_EQ(e.warteAufEnde(), 0) << go;
    }
    // A "go" behind a long finite search is queued; "stop" ends both, and
    // each answers for its own position.
    EngineProzess_t e(ENGINE_PATH);
    ASSERT_TRUE(starte(e));
    e.sende("position startpos");
    e.sende("go depth 60");
    e.sende("position startpos moves e2e4");
    e.sende("go depth 60");
    const auto vorher = bereit(e);
    ASSERT_TRUE(vorher);
    EXPECT_FALSE(hatBestmove(*vorher));
    e.sende("stop");
    const auto erster = e.warteAuf("bestmove");
    const auto zweiter = e.warteAuf("bestmove");
    ASSERT_TRUE(erster && zweiter);
    EXPECT_TRUE(istLegalerZug(nullptr, {}, zugVon(*erster))) << *erster;
    EXPECT_TRUE(istLegalerZug(nullptr, {"e2e4"}, zugVon(*zweiter))) << *zweiter;
    // The search may print its first lines before "quit" is read, but it
    // never answers: no "bestmove" after "quit".
    e.sende("go nodes 99999999999999999999999");
    e.sende("quit");
    while (const auto z = e.liesZeile(20000))
        EXPECT_NE(z->rfind("bestmove", 0), 0u) << *z;
    EXPECT_EQ(e.warteAufEnde(), 0);
}

TEST(UciEingabe, EingabeendeLaesstEndlicheSuchenAntworten) {
    // A finite search runs to its end and answers; then the program ends.
    {
        EngineProzess_t e(ENGINE_PATH);
        for (const char* z : {"uci", "setoption name OwnBook value false", "position startpos", "go depth 12"})
            e.sende(z);
        e.schliesseEingabe();
        std::vector<std::string> davor;
        const auto zug = e.warteAuf("bestmove", &davor, 120000);
        ASSERT_TRUE(zug);
        long long tiefe = 0;
        for (const std::string& z : davor)
            if (z.rfind("info depth ", 0) == 0)
                tiefe = std::max(tiefe, std::atoll(z.c_str() + 11));
        EXPECT_GE(tiefe, 10) << (davor.empty() ? std::string() : davor.back());
        EXPECT_EQ(e.warteAufEnde(), 0);
    }
    // "ucitest" scripts keep their last search.
    {
        EngineProzess_t e(ENGINE_PATH);
        for (const char* z : {"ucitest", "setoption name OwnBook value false", "position startpos", "go depth 3",
                              "go depth 4"})
            e.sende(z);
        e.schliesseEingabe();
        int zeilen = 0;
        while (e.liesZeile(60000))
            ++zeilen;
        EXPECT_EQ(zeilen, 2);
        EXPECT_EQ(e.warteAufEnde(), 0);
    }
    // An infinite search is stopped and answers.
    {
        EngineProzess_t e(ENGINE_PATH);
        ASSERT_TRUE(starte(e));
        e.sende("position startpos");
        e.sende("go infinite");
        e.schliesseEingabe();
        EXPECT_TRUE(e.warteAuf("bestmove"));
        EXPECT_EQ(e.warteAufEnde(), 0);
    }
}

TEST(UciEingabe, InfiniteAntwortetErstNachStop) {
    // Searches that end by themselves: a mate found, a single legal move, a
    // stalemated root. "bestmove" only after "stop".
    struct Fall_t {
        const char* fen;
        const char* zug;
    };
    const Fall_t faelle[] = {
        {MattInEins, "d1d8"},
        {"7k/8/8/8/8/8/1q6/K7 w - - 0 1", "a1b2"},
        {"k7/8/1Q6/8/8/8/8/7K b - - 0 1", "0000"},
    };
    EngineProzess_t e(ENGINE_PATH);
    ASSERT_TRUE(starte(e));
    for (const Fall_t& f : faelle) {
        e.sende(std::string("position fen ") + f.fen);
        e.sende("go infinite");
        const auto vorher = bereit(e);
        ASSERT_TRUE(vorher) << f.fen;
        EXPECT_FALSE(hatBestmove(*vorher)) << f.fen;
        EXPECT_FALSE(hatBestmove(sammle(e, 500))) << f.fen;
        e.sende("stop");
        const auto zug = e.warteAuf("bestmove");
        ASSERT_TRUE(zug) << f.fen;
        EXPECT_EQ(zugVon(*zug), f.zug) << f.fen;
    }
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(), 0);
}

TEST(UciEingabe, PonderLaeuftUeberDieHarteGrenzeHinaus) {
    // With 3 s on the clock the hard limit is about 0.4 s; a ponder search
    // still runs (its own reports show 1 s and more) until "ponderhit".
    EngineProzess_t e(ENGINE_PATH);
    ASSERT_TRUE(starte(e));
    e.sende("debug on");
    e.sende("position startpos moves e2e4");
    e.sende("go ponder wtime 3000 btime 3000");
    long long zeit = -1;
    while (zeit < 1000) {
        const auto z = e.liesZeile(60000);
        ASSERT_TRUE(z) << "the ponder search fell silent at time " << zeit;
        ASSERT_NE(z->rfind("bestmove", 0), 0u) << *z;
        zeit = std::max(zeit, zahlNach(*z, "time"));
    }
    e.sende("ponderhit");
    const auto zug = e.warteAuf("bestmove");
    ASSERT_TRUE(zug);
    EXPECT_TRUE(istLegalerZug(nullptr, {"e2e4"}, zugVon(*zug))) << *zug;
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(), 0);
}

TEST(UciEingabe, PonderhitGleichNachGoSuchtTrotzdem) {
    // "ponderhit" right behind "go ponder" must not act on the previous
    // search's best move: the mate must be found and shown.
    EngineProzess_t e(ENGINE_PATH);
    ASSERT_TRUE(starte(e));
    for (int runde = 0; runde < 20; ++runde) {
        e.sende("position startpos");
        e.sende("go depth 2");
        ASSERT_TRUE(e.warteAuf("bestmove"));
        e.sende("setoption name Clear Hash");
        e.sende(std::string("position fen ") + MattInEins);
        e.sende("go ponder wtime 10000 btime 10000\nponderhit");
        std::vector<std::string> davor;
        const auto zug = e.warteAuf("bestmove", &davor);
        ASSERT_TRUE(zug) << runde;
        EXPECT_EQ(zugVon(*zug), "d1d8") << runde;
        EXPECT_TRUE(std::any_of(davor.begin(), davor.end(), [](const std::string& z) {
            return z.rfind("info depth", 0) == 0 && z.find(" pv d1d8") != std::string::npos;
        })) << runde;
    }
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(), 0);
}

TEST(UciEingabe, ClearHashLeertVorDerSuche) {
    // After one search, "Clear Hash" must leave the next search exactly the
    // tree of a fresh table: that of a second engine whose table was given
    // up by two changes of "Hash" (a new size is a new, empty table), with
    // the same histories from the same first search. The search without
    // clearing finds the first one's entries and differs.
    const char* const fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    auto knoten = [](EngineProzess_t& e) {
        e.sende("go depth 8");
        std::vector<std::string> davor;
        if (!e.warteAuf("bestmove", &davor))
            return -1LL;
        long long n = -1;
        for (const std::string& z : davor)
            if (z.rfind("info depth", 0) == 0)
                n = std::max(n, zahlNach(z, "nodes"));
        return n;
    };
    EngineProzess_t a(ENGINE_PATH), b(ENGINE_PATH), c(ENGINE_PATH);
    for (EngineProzess_t* e : {&a, &b, &c}) {
        ASSERT_TRUE(starte(*e));
        e->sende("debug on");
        e->sende(std::string("position fen ") + fen);
        EXPECT_GT(knoten(*e), 0);
    }
    a.sende("setoption name Clear Hash");
    b.sende("setoption name Hash value 4");
    ASSERT_TRUE(bereit(b));
    b.sende("setoption name Hash value 3");
    ASSERT_TRUE(bereit(b));
    const long long geleert = knoten(a), neu = knoten(b), ungeleert = knoten(c);
    EXPECT_GT(geleert, 0);
    EXPECT_EQ(geleert, neu);
    EXPECT_NE(geleert, ungeleert);
    for (EngineProzess_t* e : {&a, &b, &c}) {
        e->sende("quit");
        EXPECT_EQ(e->warteAufEnde(), 0);
    }
}

TEST(UciEingabe, ClearHashNichtAufDerUhr) {
    // Clearing a large table is done when the option is set, so the search
    // that follows has its whole clock: none of its reports lies beyond it.
    EngineProzess_t e(ENGINE_PATH);
    ASSERT_TRUE(starte(e));
    e.sende("setoption name Hash value 1024");
    e.sende("debug on");
    e.sende("position startpos");
    e.sende("go depth 5");
    ASSERT_TRUE(e.warteAuf("bestmove"));
    e.sende("setoption name Clear Hash");
    ASSERT_TRUE(bereit(e, 120000));
    e.sende("go wtime 1000 btime 1000");
    std::vector<std::string> davor;
    ASSERT_TRUE(e.warteAuf("bestmove", &davor));
    long long knoten = 0;
    for (const std::string& z : davor) {
        EXPECT_LE(zahlNach(z, "time"), 1000) << z;
        knoten = std::max(knoten, zahlNach(z, "nodes"));
    }
    EXPECT_GT(knoten, 1);
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(), 0);
}

TEST(UciEingabe, OptionenWaehrendDerSucheGeltenAbDerNaechsten) {
    const std::string log = std::string(TEST_BUILD_DIR) + "/uci_pipe_zeitlog.txt";
    std::remove(log.c_str());
    EngineProzess_t e(ENGINE_PATH);
    ASSERT_TRUE(starte(e));
    e.sende("debug on");
    e.sende("position startpos");
    e.sende("go infinite");
    // Far enough that the running search has time-log lines to write.
    for (long long n = 0; n < 300000;) {
        const auto z = e.liesZeile(60000);
        ASSERT_TRUE(z);
        if (z->rfind("info depth", 0) == 0)
            n = std::max(n, zahlNach(*z, "nodes"));
    }
    e.sende("setoption name TimeLogfile value " + log);
    e.sende("setoption name Hash value 4");
    e.sende("setoption name Clear Hash");
    e.sende("setoption name MultiPV value 3");
    ASSERT_TRUE(bereit(e));
    e.sende("stop");
    std::vector<std::string> davor;
    ASSERT_TRUE(e.warteAuf("bestmove", &davor));
    for (const std::string& z : davor)
        EXPECT_EQ(z.find("multipv"), std::string::npos) << z;
    EXPECT_NE(access(log.c_str(), F_OK), 0) << "the running search used a log named during it";
    e.sende("go depth 9");
    davor.clear();
    ASSERT_TRUE(e.warteAuf("bestmove", &davor, 120000));
    EXPECT_TRUE(std::any_of(davor.begin(), davor.end(),
                            [](const std::string& z) { return z.rfind("info multipv 3 ", 0) == 0; }));
    EXPECT_EQ(access(log.c_str(), F_OK), 0);
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(), 0);
    std::remove(log.c_str());
}

// 30 ms left: neither the floor of the clock formula nor the increment may
// take the search past the time left. With "debug on" the engine reports the
// limits it set for each search.
void kurzeUhr(bool zeitenPruefen) {
    EngineProzess_t e(ENGINE_PATH);
    ASSERT_TRUE(starte(e));
    e.sende("debug on");
    for (int i = 0; i < 40; ++i) {
        e.sende(i % 2 ? "position startpos moves e2e4" : "position startpos");
        e.sende("go wtime 30 winc 1000 btime 30 binc 1000");
        std::vector<std::string> davor;
        ASSERT_TRUE(e.warteAuf("bestmove", &davor)) << i;
        ASSERT_FALSE(davor.empty());
        ASSERT_EQ(davor[0].rfind("info string limits ", 0), 0u) << davor[0];
        EXPECT_LT(zahlNach(davor[0], "hard"), 30) << davor[0];
        EXPECT_LE(zahlNach(davor[0], "soft"), zahlNach(davor[0], "hard")) << davor[0];
        if (zeitenPruefen) {
            for (const std::string& z : davor) {
                EXPECT_LT(zahlNach(z, "time"), 30) << i << ": " << z;
            }
        }
    }
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(), 0);
}

TEST(UciEingabe, KurzeUhrWirdNichtUeberschritten) {
    kurzeUhr(false);
}

// The times the engine reports as it searches: on a busy machine a search
// may get the processor late, so this runs with the long tests only.
TEST(UciEingabe, KurzeUhrZeitenLong) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer build is too slow for a 30 ms clock";
#endif
    kurzeUhr(true);
}

TEST(UciAusgabe, RochadeAlsKoenigszug) {
    // Castling leaves the engine as a king move: two squares in standard
    // chess, onto the own rook in Chess960 positions. "O-O" is still read.
    struct Fall_t {
        std::string position;
        const char* zuege;  // searchmoves
        const char* erwartet;
    };
    const Fall_t faelle[] = {
        {"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "e1g1", "e1g1"},
        {"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "O-O-O", "e1c1"},
        {"position fen rk5r/8/8/8/8/8/8/RK5R w KQkq - 0 1", "O-O-O", "b1a1"},
        {"position fen rk5r/8/8/8/8/8/8/RK5R w KQkq - 0 1", "b1h1", "b1h1"},
        {"position fen rk5r/8/8/8/8/8/8/RK5R b KQkq - 0 1", "O-O", "b8h8"},
        {"position fen 4k3/8/8/8/8/8/8/1R2K1R1 w GB - 0 1", "O-O", "e1g1"},
        {"position fen 4k3/8/8/8/8/8/8/1R2K1R1 w GB - 0 1", "O-O-O", "e1b1"},
    };
    EngineProzess_t e(ENGINE_PATH);
    ASSERT_TRUE(starte(e));
    for (const Fall_t& f : faelle) {
        e.sende(f.position);
        e.sende(std::string("go depth 2 searchmoves ") + f.zuege);
        std::vector<std::string> davor;
        const auto zug = e.warteAuf("bestmove", &davor);
        ASSERT_TRUE(zug) << f.position;
        EXPECT_EQ(zugVon(*zug), f.erwartet) << f.position;
        for (const std::string& z : davor)
            EXPECT_EQ(z.find("O-O"), std::string::npos) << z;
    }
    // Perft's divide lists castling the same way, and the position command
    // reads the king-onto-rook form back.
    e.sende("position fen rk5r/8/8/8/8/8/8/RK5R w KQkq - 0 1");
    e.sende("perft depth 1 divide");
    std::vector<std::string> zeilen;
    ASSERT_TRUE(e.warteAuf("info depth 1 ", &zeilen));
    EXPECT_NE(std::find(zeilen.begin(), zeilen.end(), "info move b1a1 depth 0 time 0 nodes 1"), zeilen.end());
    EXPECT_NE(std::find(zeilen.begin(), zeilen.end(), "info move b1h1 depth 0 time 0 nodes 1"), zeilen.end());
    e.sende("position fen rk5r/8/8/8/8/8/8/RK5R w KQkq - 0 1 moves b1a1");
    e.sende("perft depth 2");
    const auto schwarz = e.warteAuf("info depth 2 ");
    ASSERT_TRUE(schwarz);
    e.sende("position fen rk5r/8/8/8/8/8/8/2KR3R b kq - 0 1");
    e.sende("perft depth 2");
    const auto gleich = e.warteAuf("info depth 2 ");
    ASSERT_TRUE(gleich);
    EXPECT_EQ(zahlNach(*schwarz, "nodes"), zahlNach(*gleich, "nodes"));
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(), 0);
}

TEST(UciPerft, StopUndQuitBeendenPerft) {
    for (const char* ende : {"stop", "quit"}) {
        EngineProzess_t e(ENGINE_PATH);
        ASSERT_TRUE(starte(e));
        e.sende("perft depth 12 Hash 16");
        e.sende(ende);
        if (std::string(ende) == "stop") {
            const auto davor = bereit(e);
            ASSERT_TRUE(davor);
            EXPECT_EQ(*davor, std::vector<std::string>{"info string perft stopped"});
            e.sende("perft depth 3 divide");
            std::vector<std::string> zeilen;
            const auto summe = e.warteAuf("info depth 3 ", &zeilen);
            ASSERT_TRUE(summe);
            EXPECT_EQ(zeilen.size(), 20u);
            EXPECT_EQ(zahlNach(*summe, "nodes"), 8902);
            e.sende("quit");
        }
        EXPECT_EQ(e.warteAufEnde(), 0) << ende;
    }
    // A table far beyond the machine is cut to the memory the hash table may
    // have, and perft still counts. ThreadSanitizer's allocator writes every
    // byte of such a table.
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a table of half the machine under ThreadSanitizer";
#endif
    EngineProzess_t e(ENGINE_PATH);
    ASSERT_TRUE(starte(e));
    e.sende("perft depth 3 Hash 32000");
    const auto zeile = e.warteAuf("info depth 3 ");
    ASSERT_TRUE(zeile);
    EXPECT_EQ(zahlNach(*zeile, "nodes"), 8902);
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(), 0);
}

// Book commands wait behind a running search like perft; "stop" ends the
// search and the queued command with it, which then does not run.
TEST(UciBuch, BuchBefehleWartenHinterEinerSuche) {
    const std::string aus = std::string(TEST_BUILD_DIR) + "/uci_pipe_makepos.txt";
    std::remove(aus.c_str());
    EngineProzess_t e(ENGINE_PATH);
    ASSERT_TRUE(starte(e));
    for (const char* go : {"go infinite", "go ponder"}) {
        e.sende("position startpos");
        e.sende(go);
        e.sende("book makepos " DATA_DIR "/openings/none.epd out " + aus);
        ASSERT_TRUE(bereit(e)) << go;
        e.sende("stop");
        ASSERT_TRUE(e.warteAuf("bestmove")) << go;
    }
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(), 0);
    const std::string fehler = e.fehlerAusgabe();
    EXPECT_NE(fehler.find("info string book makepos: not run, stopped"), std::string::npos) << fehler;
    EXPECT_NE(access(aus.c_str(), F_OK), 0);
}

// The book picks moves to play; "go infinite" is analysis and searches a
// book position all the same, with info lines and "bestmove" after "stop".
TEST(UciBuch, InfiniteSuchtAuchInBuchstellungen) {
    EngineProzess_t e(ENGINE_PATH);
    ASSERT_TRUE(e.gestartet() && e.sende("uci") && e.warteAuf("uciok"));
    e.sende(std::string("setoption name BookFile value ") + DATA_DIR + "/../Brindlex.opn");
    e.sende("position startpos");
    e.sende("go depth 6");
    std::vector<std::string> davor;
    const auto buchzug = e.warteAuf("bestmove", &davor);
    ASSERT_TRUE(buchzug);
    for (const std::string& z : davor)
        ASSERT_NE(z.rfind("info depth", 0), 0u) << "the start position is not in the book: " << z;

    e.sende("go infinite");
    davor.clear();
    ASSERT_TRUE(e.warteAuf("info depth 3", &davor));
    EXPECT_FALSE(hatBestmove(davor));
    e.sende("stop");
    davor.clear();
    const auto zug = e.warteAuf("bestmove", &davor);
    ASSERT_TRUE(zug);
    EXPECT_TRUE(istLegalerZug(nullptr, {}, zugVon(*zug))) << *zug;
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(), 0);
}
