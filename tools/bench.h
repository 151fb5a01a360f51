#pragma once
// The bench: a fixed list of positions searched one after the other by one
// fresh searcher on one thread to a fixed depth, with a fixed table size, the
// table cleared before each position and no book. The total node count is
// the bench signature: any change of search behaviour changes it.
//
// One implementation for every user: the command-line mode "bench" of both
// executables, the bench programs behind "make bench" and the search tests,
// which pin the signature and drive both executables over their pipes with
// the same command lines (`benchBefehle`), so the in-process run and the UCI
// interpreter must agree node for node.
#include <cstdint>
#include <string>
#include <vector>

#include "search/schnittstelle/ausgabe.h"
#include "search/schnittstelle/grenzen.h"
#include "search/schnittstelle/optionen.h"
#include "search/suche.h"

inline const char* const BenchPositionen[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
    "2r3k1/pp3ppp/4p3/3pP3/3P4/P4N2/1P3PPP/2R3K1 w - - 0 20",
    "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 0 7",
    "3r2k1/p4ppp/1p6/2p5/2P1q3/1P2P1P1/P3QP1P/3R2K1 b - - 0 25",
    "r2q1rk1/pb1nbppp/1p2pn2/2p5/2PP4/1PN1PN2/PB2BPPP/R2Q1RK1 w - - 0 10",
    "8/p4pk1/1p4p1/2p1P3/2P2P2/1P4K1/P7/8 b - - 0 40",
    "5rk1/1q3ppp/p7/1p1Qp3/8/1P5P/P4PP1/3R2K1 w - - 0 30",
    "r1bqk2r/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R1BQKB1R w KQkq - 0 7",
    "2kr3r/ppp2ppp/2n5/2b1p3/4P1q1/2NP4/PPP1BPPP/R1BQ1RK1 w - - 0 11",
    "8/8/1p3k2/p1p5/P1P2K2/1P6/8/8 w - - 0 1",
    "6k1/6p1/8/8/8/8/1Q6/6K1 w - - 0 1",
    "r5k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "4r1k1/pp3ppp/2p5/8/3Pn3/2P1B3/PP3PPP/4R1K1 b - - 0 20",
    "8/8/3k4/8/8/2N5/4B3/4K3 w - - 0 1",
    "r2qr1k1/1b1nbppp/p2p1n2/1pp1p3/4P3/2PP1N1P/PPBN1PP1/R1BQR1K1 w - - 0 13",
    "8/1P6/8/8/8/6k1/8/K7 w - - 0 1",
    "r3k3/8/8/8/8/8/8/4K2R w Kq - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "8/5pk1/6p1/8/8/6P1/5PK1/8 w - - 0 1",
    "3q2k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
    "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP2P/1BN1BP2/PPPQ2P1/2KR3R b - - 0 12",
};

constexpr int BenchTiefe = 8;       // "go depth"
constexpr int BenchHashMb = 16;     // "Hash"
constexpr int BenchMaxTiefe = 64;   // deepest "bench DEPTH" accepted

// The UCI lines of the bench after "uci": options, then per position a table
// clear, the position and the search.
std::vector<std::string> benchBefehle(int tiefe = BenchTiefe, int hashMb = BenchHashMb);

// One fresh searcher set up as `benchBefehle` sets up the UCI interpreter:
// options, then per position the table cleared, the position and the search
// to a fixed depth, output discarded. Owned and driven by one thread.
class BenchSucher_t {
public:
    explicit BenchSucher_t(int hashMb = BenchHashMb, int threads = 1);
    // Clears the table (the first step of each bench position).
    void leereTabelle();
    // Searches `fen` to `tiefe`, with the table cleared first unless
    // `leeren` is false; its node count.
    std::int64_t suche(const char* fen, int tiefe, bool leeren = true);
    Suche_t& sucher() { return sucher_; }

private:
    Suche_t sucher_;
    Optionen_t optionen_{UciOptionen};
    Suchgrenzen_t grenzen_;
    TestAusgabe_t ausgabe_;
    std::size_t tabellenBytes_;
};

// Runs the bench in this process, as the executables do over their pipes.
// Returns the total node count; the node count of each position goes to
// `proPosition` when given.
std::int64_t benchLauf(std::vector<std::int64_t>* proPosition = nullptr, int tiefe = BenchTiefe,
                       int hashMb = BenchHashMb);

// "bench [DEPTH [HASH]]" with `argumente` the words after "bench" (at most
// two): runs the bench and prints the node count of each position, the time
// and, as the last line, "N nodes M nps" as testing frameworks read it. A bad
// or extra argument is reported on standard error with exit status 1.
int laufeBench(int anzahl, char* const* argumente);

// The command-line mode "bench": argv[1] is the mode word.
int fuehreAusBench(int argc, char** argv);
