// The UCI interpreter in-process, on the random searcher: "position" (with
// the moves it must skip), "go" parameters into the limits, root-move
// restrictions, perft and divide, and lines that must not crash it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <string>
#include <vector>

#include "board/notation.h"
#include "board/partie.h"
#include "frontend/uci_interface.h"
#include "search/schnittstelle/ausgabe.h"
#include "search/schnittstelle/grenzen.h"
#include "search/schnittstelle/optionen.h"
#include "search/suche_zufall.h"

namespace {

// Feeds single command lines to the interpreter through verarbeite and checks what each leaves
// behind: the position and its key history, the search limits, the options, or the lines written.
// The fixture owns the output, limits, quit flag and searcher, and hands them to the interpreter,
// so the tests look at the same objects that the commands change. Searches and perft run on the
// searcher's thread, so a test first calls bestmove() or warteBisFertig() and only then reads
// their results. Tables of commands with expected results drive the position and perft tests.
bool endetMit(const std::string& text, const std::string& ende) {
    // The size test must come first: the sizes are unsigned, so with a 3-character text and a
    // 9-character ending the subtraction would wrap to a huge offset and compare would throw.
    return text.size() >= ende.size() && text.compare(text.size() - ende.size(), ende.size(), ende) == 0;
}

// Complete with both move counters, so " moves ..." can be appended directly. From here there are
// 48 moves at depth 1, 2039 at depth 2 and 97862 at depth 3, the totals that the perft tests
// expect.
const char* const Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
// Stops after four fields because it is also compared with fen(), which gives no counters. Cases
// that need counters append them, such as " 7 12".
const char* const Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// Keeps the written lines and the last best move; both threads write.
class SammelAusgabe_t : public TestAusgabe_t {
public:
    void schreibeZeile(const char* text) override {
        std::lock_guard<std::mutex> sperre(mutex_);
        zeilen.emplace_back(text);
    }
    // The counter rises only after the base class has dealt with the move.
    void besterZug(const Stellung_t& s, Zug z, Zug ponder) override {
        TestAusgabe_t::besterZug(s, z, ponder);
        besteZuege.fetch_add(1);
    }
    // The mutex covers only the appending. Tests read and clear the list without it, so the
    // searcher must have finished its work by then.
    std::vector<std::string> zeilen;
    std::atomic<int> besteZuege{0};  // may be read while a search runs
};

// The test framework builds a new fixture for each test, so position, options and quit flag never
// carry over from one test to the next. Within a test they do.
class UciTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so output, limits, flag and searcher all
    // exist before the interpreter receives them. Moving uci further up would break that.
    UciTest() : sucher(false), uci(sucher, UciOptionen, grenzen, ausgabe, beenden) {}

    // Four fields need at most 64 squares, 7 slashes and about ten more characters, so 128 is
    // ample. The return copies the text out of the local buffer.
    std::string fen() const {
        char text[128];
        schreibeFen(uci.partie().stellung, text);
        return text;
    }
    // The move the searcher chose, after waiting for it.
    std::string bestmove() {
        uci.verarbeite("stop");
        char text[8] = "";
        // The move is written relative to the interpreter's current position, so call this before
        // the next "position". Without a move the text stays empty, which is what the empty()
        // checks rely on.
        if (ausgabe.bester)
            schreibeZug(uci.partie().stellung, ausgabe.bester, text);
        // Forget the move, or a later search that delivers none would seem to have answered with
        // this one.
        ausgabe.bester = 0;
        return text;
    }

    // Destroyed in reverse: the searcher stops before the output goes.
    SammelAusgabe_t ausgabe;
    Suchgrenzen_t grenzen;
    std::atomic<bool> beenden{false};
    SucheZufall_t sucher;
    UciInterface_t uci;
};

// One case: the commands run in order from the start position, and the result is checked after the
// last of them.
struct PositionFall_t {
    std::vector<std::string> befehle;
    std::string fen;      // four fields
    // Counts the current position too: after e2e4 e7e5 it is 1, and g1f3 b8c6 make it 3. A
    // half-move clock of 7 gives 8.
    int historie;         // -1: not checked
};

// The rest follows the FEN directly, so it must bring its own leading blank.
std::string kiwipete(const std::string& rest = "") {
    return std::string("position fen ") + Kiwipete + rest;
}

// clang-format off
// History length: keys since the last pawn move or capture, so 1 right after one.
const PositionFall_t PositionFaelle[] = {
    {{"position startpos"}, Start, 1},
    {{"position startpos moves e2e4 e7e5"}, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -", 1},
    {{"position startpos moves e2e4 e7e5 g1f3 b8c6"}, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -", 3},
    // The second e2e4 has no piece of the side to move: the command ends.
    {{"position startpos moves e2e4 e2e4 e7e5"}, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -", 1},
    {{"position startpos moves e2e4 zz e7e5"}, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -", 1},
    // Readable but not generated: skipped, the next move still applies.
    {{"position startpos moves e2e5 e2e4"}, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -", 1},
    {{"position startpos moves a1a2 g1f3"}, "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq -", 2},
    {{"position startpos moves e1e2 d1d3 g1f3"}, "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq -", 2},
    {{"position startpos moves e2e4! e7e5?? g1f3+"}, "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -", 2},
    {{"position startpos moves"}, Start, 1},
    // The half-move clock sets the history length; a negative one counts as 0.
    {{std::string("position fen ") + Start + " 7 12"}, Start, 8},
    {{std::string("position fen ") + Start + " -5 1"}, Start, 1},
    {{std::string("position fen ") + Start + " -99999999999999999999 1 moves g1f3"}, "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq -", 2},
    {{"position startpos moves "}, Start, 1},
    {{"position startpos   moves   g1f3   "}, "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq -", 2},
    {{kiwipete(" moves e1g1")}, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R4RK1 b kq -", -1},
    {{kiwipete(" moves O-O")}, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R4RK1 b kq -", -1},
    {{kiwipete(" moves O-O-O-O-O")}, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/2KR3R b kq -", -1},
    {{kiwipete(" moves O-Ox")}, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R4RK1 b kq -", -1},
    {{"position fen 8/P7/8/8/8/8/8/k6K w - - 0 1 moves a7a8n"}, "N7/8/8/8/8/8/8/k6K b - -", 1},
    {{"position fen 8/P7/8/8/8/8/8/k6K w - - 0 1 moves a7a8q+"}, "Q7/8/8/8/8/8/8/k6K b - -", 1},
    // A promotion without its letter is not a generated move.
    {{"position fen 8/P7/8/8/8/8/8/k6K w - - 0 1 moves a7a8 h1g1"}, "8/P7/8/8/8/8/8/k5K1 b - -", 2},
    // Bad set-ups change nothing: an illegal FEN (its moves neither), a
    // command without "startpos" or "fen".
    {{kiwipete(), "position fen xyz"}, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 1},
    {{kiwipete(), "position fen"}, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 1},
    {{kiwipete(), "position fen 4k3/8/8/8/8/8/8/P3K3 w - - 0 1 moves e1d1"}, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 1},
    {{kiwipete(), "position fen 4k3/8/8/8/8/8/4K3 w - - 0 1"}, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 1},
    {{kiwipete(), "position fen 4k3/8/8/8/8/8/8/4K4 w - - 0 1"}, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 1},
    {{kiwipete(), "position fen 4k3/8/8/8/8/8/8/3KK3 w - - 0 1"}, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 1},
    {{kiwipete(), "position fen 4k3/8/8/8/8/8/4R3/4K3 w - - 0 1"}, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 1},
    {{kiwipete(), "position"}, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 1},
    {{kiwipete(), "position garbage"}, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 1},
    {{kiwipete(), "position Chess960"}, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 1},
    {{kiwipete(), "position Chess960 x"}, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 1},
    {{kiwipete(), "position startpos"}, Start, 1},
};
// clang-format on

}  // namespace

TEST_F(UciTest, Position) {
    for (const PositionFall_t& f : PositionFaelle) {
        // Every case begins from the same position. Those with a rejected set-up load Kiwipete
        // first, so that "unchanged" can be told apart from "reset to the start position".
        uci.verarbeite("position startpos");
        for (const std::string& b : f.befehle)
            uci.verarbeite(b.c_str());
        const std::string& letzter = f.befehle.back();
        EXPECT_EQ(fen(), f.fen) << letzter;
        if (f.historie >= 0) {
            EXPECT_EQ(uci.partie().historienLaenge, f.historie) << letzter;
        }
        // The current node info belongs to the current position.
        Knoteninfo_t frisch;
        berechneKnoteninfo(uci.partie().stellung, frisch);
        // Comparing with a key computed afresh shows that the node info was renewed after the last
        // move, or left matching the old position after a refused command.
        EXPECT_EQ(uci.knoteninfo().schluessel, frisch.schluessel) << letzter;
    }
}

TEST_F(UciTest, PositionChess960) {
    Partie_t p;
    Knoteninfo_t k;
    // The two ends of the numbering 0 to 959, and 518, which is the standard set-up.
    for (unsigned n : {0u, 518u, 959u}) {
        uci.verarbeite(("position Chess960 " + std::to_string(n)).c_str());
        setzePartie960(p, k, n);
        EXPECT_TRUE(gleich(uci.partie().stellung, p.stellung)) << n;
    }
}

TEST_F(UciTest, LangeZugfolgeBehaeltDieHistorie) {
    // Knights out and back 300 times: far more than the history holds.
    std::string befehl = "position startpos moves";
    // 1200 half-moves without a pawn move or capture, so nothing clears the history on the way.
    // Each round returns to the start position with White to move and, as no king or rook moves,
    // with all castling rights.
    for (int i = 0; i < 300; ++i)
        befehl += " g1f3 g8f6 f3g1 f6g8";
    uci.verarbeite(befehl.c_str());
    EXPECT_EQ(fen(), Start);
    EXPECT_EQ(uci.partie().historienLaenge, MaxHistorie);
    // The newest key must be the current position's: when the history is full, older entries have
    // to give way, not the latest.
    EXPECT_EQ(uci.partie().historie[uci.partie().historienLaenge - 1], uci.knoteninfo().schluessel);
}

TEST_F(UciTest, GoFuelltDieGrenzen) {
    uci.verarbeite("position startpos moves e2e4");
    uci.verarbeite("go wtime 60000 btime 1000");  // black to move: own time 1000
    EXPECT_FALSE(bestmove().empty());
    // White's 60000 must play no part here. The soft limit is four times the base time, and the
    // hard limit lies above it.
    EXPECT_EQ(grenzen.basiszeit, 16);
    EXPECT_EQ(grenzen.weicheGrenze, 64);
    EXPECT_EQ(grenzen.harteGrenze, 114);

    // Still Black to move, so 5000 plus an increment of 3000 counts, although White's values stand
    // before and after. The hard limit of 4800 stays below the 5000 on the clock.
    uci.verarbeite("go winc 5000 btime 5000 binc 3000 wtime 1");
    (void)bestmove();
    EXPECT_EQ(grenzen.basiszeit, 2000);
    EXPECT_EQ(grenzen.weicheGrenze, 4000);
    EXPECT_EQ(grenzen.harteGrenze, 4800);

    // Too many digits for a 64-bit number: the value must end as "unlimited", not wrap to
    // something small or negative.
    uci.verarbeite("go nodes 99999999999999999999999");
    (void)bestmove();
    EXPECT_EQ(grenzen.knotenGrenze, UnbegrenzteKnoten);
    EXPECT_EQ(grenzen.harteKnotenGrenze, UnbegrenzteKnoten);

    uci.verarbeite("go nodes 50");
    (void)bestmove();
    EXPECT_EQ(grenzen.harteKnotenGrenze, 50);

    // Both parameters end up in one depth limit.
    uci.verarbeite("go depth 5 mate 2");
    (void)bestmove();
    EXPECT_EQ(grenzen.tiefenGrenze, 7);

    // An overflowing mate distance is cut to the depth limit of 1000.
    uci.verarbeite("go mate 99999999999999999999");
    (void)bestmove();
    EXPECT_EQ(grenzen.tiefenGrenze, 1000);

    // A negative depth sets no restriction, and the parameter behind it is still read.
    uci.verarbeite("go depth -3 movetime 250");
    (void)bestmove();
    EXPECT_EQ(grenzen.harteGrenze, 250);
    EXPECT_EQ(grenzen.tiefenGrenze, 1000);

    // "infinite" outweighs the clock times beside it, and the 250 of the previous "go" must not
    // linger.
    uci.verarbeite("go infinite wtime 1000 btime 1000");
    (void)bestmove();
    EXPECT_EQ(grenzen.harteGrenze, UnbegrenzteZeit);
}

TEST_F(UciTest, SearchmovesUndExcludemoves) {
    uci.verarbeite("position startpos");
    // The searcher picks at random, and 2 of the 20 legal moves would pass by luck, so one round
    // would prove little.
    for (int i = 0; i < 20; ++i) {
        uci.verarbeite("go searchmoves e2e4 d2d4");
        const std::string z = bestmove();
        EXPECT_TRUE(z == "e2e4" || z == "d2d4") << z;
    }
    // Duplicates count once; far more than the buffer holds never overrun it.
    std::string viele = "go searchmoves";
    for (int i = 0; i < 1000; ++i)
        viele += " g1f3";
    viele += " b1c3";
    for (int i = 0; i < 5; ++i) {
        uci.verarbeite(viele.c_str());
        const std::string z = bestmove();
        EXPECT_TRUE(z == "g1f3" || z == "b1c3") << z;
    }
    // Nineteen of the twenty legal moves are excluded, which leaves a single possible answer.
    uci.verarbeite(
        "go excludemoves a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4 b1a3 b1c3 g1h3");
    EXPECT_EQ(bestmove(), "g1f3");
}

TEST_F(UciTest, Perft) {
    uci.verarbeite(kiwipete().c_str());
    // Drop whatever was written before, since the results are matched by index below.
    ausgabe.zeilen.clear();
    uci.verarbeite("perft depth 3");
    uci.verarbeite("perft depth 3 Hash 1");
    // A table size of zero or less must not change the count, only 2039 is right.
    uci.verarbeite("perft depth 2 Hash 0");
    uci.verarbeite("perft depth 2 Hash -5");
    uci.verarbeite("perft depth 1 Hash 64");
    uci.verarbeite("perft depth 0");
    uci.verarbeite("perft depth -4");
    uci.verarbeite("perft depth 0 divide");
    uci.verarbeite("perft depth-2222222222222222222222 divide");  // found by the fuzzer
    uci.verarbeite("perft");
    uci.verarbeite("perft depth");
    uci.verarbeite("perft depthx 3");
    sucher.warteBisFertig();  // perft counts on the searcher's thread
    const char* erwartet[] = {" nodes 97862", " nodes 97862", " nodes 2039", " nodes 2039",
                              " nodes 48",    " nodes 0",     " nodes 0",     " nodes 0", " nodes 0"};
    // Twelve commands give nine lines, so three of the malformed ones must stay silent. This has
    // to be an ASSERT because the loop indexes by the expected count.
    ASSERT_EQ(ausgabe.zeilen.size(), std::size(erwartet));
    for (std::size_t i = 0; i < std::size(erwartet); ++i) {
        const std::string& z = ausgabe.zeilen[i];
        EXPECT_EQ(z.rfind("info depth ", 0), 0u) << z;
        EXPECT_TRUE(endetMit(z, erwartet[i])) << z;
        // Two blanks in a row would mean an empty field in the line.
        EXPECT_EQ(z.find("  "), std::string::npos) << z;
    }
}

TEST_F(UciTest, Divide) {
    for (const char* befehl : {"perft depth 2 divide", "perft depth 2 divide Hash 2", "perft depth 1 divide"}) {
        uci.verarbeite(kiwipete().c_str());
        ausgabe.zeilen.clear();
        uci.verarbeite(befehl);
        sucher.warteBisFertig();
        // One line for each of the 48 root moves, then the total.
        ASSERT_EQ(ausgabe.zeilen.size(), 49u) << befehl;
        const bool tief = std::strstr(befehl, "depth 2");
        long summe = 0;
        for (int i = 0; i < 48; ++i) {
            char zug[8];
            int tiefe = 0;
            long zeit = 0, knoten = 0;
            // %7s leaves room for the terminator in zug[8]. A result of 4 means that every field
            // was found.
            ASSERT_EQ(std::sscanf(ausgabe.zeilen[i].c_str(), "info move %7s depth %d time %ld nodes %ld", zug, &tiefe,
                                  &zeit, &knoten), 4) << ausgabe.zeilen[i];
            // Each line counts below its root move, so the depth is one less than asked for: 1 for
            // depth 2, and 0 for depth 1, where the subtree is a single node.
            EXPECT_EQ(tiefe, tief ? 1 : 0);
            if (!tief) {
                EXPECT_EQ(knoten, 1);
            }
            summe += knoten;
        }
        // The parts must add up to the plain perft count, with or without a table.
        EXPECT_EQ(summe, tief ? 2039 : 48);
        const std::string& z = ausgabe.zeilen.back();
        EXPECT_TRUE(endetMit(z, tief ? " nodes 2039" : " nodes 48")) << z;
    }
}

TEST_F(UciTest, KleinkramUndQuit) {
    ausgabe.zeilen.clear();
    uci.verarbeite("isready");
    uci.verarbeite("  isready   ");
    // A command word must end at a blank or the end of the line, so this gets no answer.
    uci.verarbeite("isreadyisreadyisreadyisready");
    uci.verarbeite("debug on");
    EXPECT_TRUE(uci.debug());
    uci.verarbeite("debug off");
    EXPECT_FALSE(uci.debug());
    uci.verarbeite("setoption name Hash value 77");
    EXPECT_EQ(uci.optionen().zahl(OptHash), 77);
    uci.verarbeite("setoption\tname Hash value 78");  // needs a blank after the command
    EXPECT_EQ(uci.optionen().zahl(OptHash), 77);
    uci.verarbeite("uci");
    uci.verarbeite("ucinewgame");
    uci.verarbeite("book something");
    uci.verarbeite("time something");
    // No search is running, so this and "stop" have nothing to act on and must do no harm.
    uci.verarbeite("ponderhit");
    uci.verarbeite("stop");
    // Exact equality: an extra line from any other command above would fail here too.
    EXPECT_EQ(ausgabe.zeilen, (std::vector<std::string>{"readyok", "readyok"}));
    EXPECT_FALSE(beenden);
    uci.verarbeite("quit");
    EXPECT_TRUE(beenden);
    EXPECT_TRUE(ausgabe.istStumm());
}

TEST_F(UciTest, PonderWartetAufPonderhit) {
    uci.verarbeite("position startpos");
    uci.verarbeite("go ponder wtime 1000 btime 1000");
    uci.verarbeite("isready");  // answered while the search waits
    // The counter is read because it is atomic; the searcher's thread may still be at work, so the
    // stored move is not touched yet.
    EXPECT_EQ(ausgabe.besteZuege.load(), 0);
    uci.verarbeite("ponderhit");
    EXPECT_FALSE(bestmove().empty());
    uci.verarbeite("go ponder");
    EXPECT_FALSE(bestmove().empty());  // "stop" ends pondering too
}

TEST_F(UciTest, UnsinnigeZeilen) {
    // Arbitrary bytes in every command; the interpreter must stay usable.
    std::string lang(39999, 'a');
    // Yields values from 1 to 255 and never 0, which would end the C string early. 7919 shares no
    // factor with 255, so every other byte value occurs, blanks and line breaks included: i = 0
    // gives 1, i = 1 gives 15.
    for (std::size_t i = 0; i < lang.size(); ++i)
        lang[i] = char(1 + (i * 7919) % 255);
    const std::string zeilen[] = {
        "position fen " + lang,
        "position startpos moves " + lang,
        "position Chess960 99999999999999999999999999",
        "position fen 8/8/8/8/8/8/8/8/8 w - - 0 1",
        "position fen rnbqkbnr/pppppppp/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "go searchmoves " + lang,
        "go excludemoves " + lang,
        "go wtime",
        "go wtime -",
        "perft depth 1 Hash " + lang,
        "setoption name BookFile value " + lang,
        "setoption name " + lang,
        "debug " + lang,
        lang,
    };
    for (const std::string& z : zeilen) {
        uci.verarbeite(z.c_str());
        // Some of these lines can start a search, which must not run on into the next one.
        uci.verarbeite("stop");
    }
    // Getting this far shows that nothing crashed; a plain command must now work as usual.
    uci.verarbeite("position startpos moves e2e4");
    EXPECT_EQ(fen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -");
}
