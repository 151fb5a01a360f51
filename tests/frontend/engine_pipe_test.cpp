// The real executables driven over their pipes: handshake, perft and divide,
// positions, bad input, the start-up modes, end of input, and whole random
// games whose every best move is checked against our own game record.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "board/notation.h"
#include "board/partie.h"
#include "board/zugmachen.h"
#include "tests/engine_prozess.h"

namespace {

const char* const Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Sends the lines, then "isready", and returns what came before "readyok".
std::vector<std::string> bisBereit(EngineProzess_t& e, const std::vector<std::string>& zeilen) {
    // All lines are sent without reading in between, so the engine also has to cope with commands
    // queued behind one another.
    for (const std::string& z : zeilen)
        e.sende(z);
    // Serves as a fence: whatever the engine prints before "readyok" is taken as the answer to the
    // lines above.
    e.sende("isready");
    std::vector<std::string> davor;
    const auto bereit = e.warteAuf("readyok", &davor, 120000);
    EXPECT_TRUE(bereit.has_value()) << "no readyok after " << (zeilen.empty() ? "" : zeilen.back());
    return davor;
}

// Node count of a perft line ("info ... nodes N"), -1 if none.
long knotenVon(const std::string& zeile) {
    std::smatch m;
    // The move part is optional, so the same pattern reads a divide line and the closing total.
    // The count is therefore the second group, not the first.
    static const std::regex muster("^info (move \\S+ )?depth -?\\d+ time \\d+ nodes (\\d+)$");
    // The whole line must match. Any other text gives -1, which differs from every real count and
    // so fails the caller's comparison.
    return std::regex_match(zeile, m, muster) ? std::stol(m[2]) : -1;
}

// Returns the last line before "readyok". The command may hold several lines joined by newlines;
// with no output the result is empty, and knotenVon turns that into -1.
std::string perftZeile(EngineProzess_t& e, const std::string& befehl) {
    const std::vector<std::string> z = bisBereit(e, {befehl});
    return z.empty() ? "" : z.back();
}

// Our own record of the game, to check the engine's moves.
struct Spiel_t {
    // Keeps the game beside the engine: spiele() checks and plays a move, ende() tells when to
    // stop, and zuege holds the text to send back in the next "position" command.
    Partie_t partie;
    // Two slots used in turn: partieZug reads the current node and writes the next one into the
    // other slot, so it never overwrites its own input.
    Knoteninfo_t knoten[2];
    int aktuell = 0;
    // Every move carries a leading space, so the string can be appended directly to "position
    // startpos moves", also when it is empty.
    std::string zuege;

    // A null FEN sets up the starting position.
    Spiel_t() { (void)setzePartie(partie, knoten[0], nullptr); }

    // Beyond the endings partieEnde finds, a threefold repetition or any remisArt value ranked
    // above it also ends the game. The result itself is not needed.
    bool ende() {
        int ergebnis = 0;
        return partieEnde(partie.stellung, knoten[aktuell], ergebnis) ||
               remisArt(partie, knoten[aktuell].schluessel, true) >= DreifachWiederholt;
    }
    // True when `text` is a legal move here; then it is played.
    bool spiele(const std::string& text) {
        const Stellung_t& s = partie.stellung;
        // The text alone is not proof of a legal move, so the parsed move is looked up among the
        // generated ones, and the generated entry is the one played.
        const Zug z = liesZug(s, text.c_str());
        if (!z)
            return false;
        Zug liste[MaxZuege];
        Zug* const endeListe = erzeugeAlleZuege(s, knoten[aktuell], liste);
        const Zug* g = std::find_if(liste, endeListe, [&](Zug x) { return gleicherZug(x, z); });
        // A generated move is not necessarily legal, so being in the list is not enough.
        if (g == endeListe || !istLegal(s, knoten[aktuell], *g))
            return false;
        if (!partieZug(partie, *g, knoten[aktuell], knoten[1 - aktuell]))
            return false;
        // Switches slots only after partieZug succeeded. On each earlier return aktuell and zuege
        // still describe the position before the move.
        aktuell ^= 1;
        zuege += " " + text;
        return true;
    }
};

}  // namespace

TEST(EnginePipe, Handshake) {
    EngineProzess_t e(ENGINE_PATH);
    ASSERT_TRUE(e.gestartet());
    e.sende("uci");
    std::vector<std::string> zeilen;
    ASSERT_TRUE(e.warteAuf("uciok", &zeilen));
    const std::vector<std::string> erwartet = {
        "id name Brindlex 2018-12-23",
        "id author Hadrik Pelmot",
        "option name Hash type spin default 3 min 1 max 32000",
        "option name Ponder type check default true",
        "option name OwnBook type check default true",
        "option name Clear Hash type button",
        "option name MultiPV type spin default 1 min 1 max 10",
        "option name MultiPV_Score type spin default 0 min 0 max 1000",
        "option name UCI_Chess960 type check default false",
        "option name BookFile type string default Brindlex.opn",
        "option name UCI_Opponent type string default none none human none",
        "option name NumberOfProcessors type spin default 1 min 1 max 32",
        "option name Threads type spin default 1 min 1 max 32",
        "option name TimeLogfile type string default /dev/null",
    };
    // Compares the whole list, so an added, missing, reordered or reworded line fails.
    EXPECT_EQ(zeilen, erwartet);
    EXPECT_TRUE(bisBereit(e, {}).empty());
    e.sende("quit");
    // After "quit" the output must end without another line.
    EXPECT_FALSE(e.liesZeile(20000).has_value());
    EXPECT_EQ(e.warteAufEnde(), 0);
    EXPECT_EQ(e.fehlerAusgabe(), "");
}

TEST(EnginePipe, ZufallOhneOptionenUndFalscheArgumente) {
    // With --Rnd the handshake lists no options. The unknown "foo" is reported as argv[2], since
    // the program name is 0 and --Rnd is 1, and the engine carries on.
    EngineProzess_t e(ENGINE_PATH, {"--Rnd", "foo"});
    e.sende("xyz");
    e.sende("   ");
    // Trailing blanks must not hide the command. Of the two lines before it, only one may produce
    // the "expected" message checked below.
    e.sende("uci   ");
    std::vector<std::string> zeilen;
    ASSERT_TRUE(e.warteAuf("uciok", &zeilen));
    EXPECT_EQ(zeilen, (std::vector<std::string>{"id name Brindlex 2018-12-23", "id author Hadrik Pelmot"}));
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(), 0);
    EXPECT_EQ(e.fehlerAusgabe(),
              "illegal command line argument argv[2] = \"foo\"\n"
              "'uci' or 'xboard' expected\n");
}

TEST(EnginePipe, Sondermodi) {
    // Each mode is recognised by its exact argument count and runs instead of
    // the protocol loop; one whose subsystem is missing says so. Names and
    // files are invalid, so a built mode ends at once without writing.
    const std::vector<std::string> faelle[] = {
        {"--CreateBitbase", "XYZ"},
        {"--CreateBitbase", "Threads=4", "XYZ"},
        {"--CreateBitbaseParallel", "XYZ"},
        {"--ExplainBitbase", "XYZ"},
        {"--Testpos", "/nonexistent/conf"},
        {"--Testpos", "/nonexistent/a", "/nonexistent/b", "/nonexistent/c"},
        {"--CSVN", "/nonexistent/a", "/nonexistent/b"},
    };
    for (const std::vector<std::string>& argumente : faelle) {
        EngineProzess_t e(ENGINE_PATH, argumente);
        // With its input closed, a process that fell through to the protocol loop would end rather
        // than wait for commands.
        e.schliesseEingabe();
        const int status = e.warteAufEnde(60000);
        const std::string fehler = e.fehlerAusgabe();
        EXPECT_NE(status, -1) << argumente[0];
        EXPECT_EQ(fehler.find("illegal command line argument"), std::string::npos) << fehler;
        // Both kinds of build pass: a missing mode must print exactly this one line and exit with
        // 0, while a present one only has to end and accept its arguments.
        if (fehler.find("not available") != std::string::npos) {
            EXPECT_EQ(fehler, "info string " + argumente[0] + " is not available in this build\n");
            EXPECT_EQ(status, 0);
        }
    }
    // Other argument counts are no mode: each argument is reported.
    EngineProzess_t e(ENGINE_PATH, {"--CreateBitbase", "a", "b"});
    // The input is closed at once, so only the argument messages remain, one per argument in their
    // order.
    e.schliesseEingabe();
    EXPECT_EQ(e.warteAufEnde(), 0);
    EXPECT_EQ(e.fehlerAusgabe(),
              "illegal command line argument argv[1] = \"--CreateBitbase\"\n"
              "illegal command line argument argv[2] = \"a\"\n"
              "illegal command line argument argv[3] = \"b\"\n");
}

TEST(EnginePipe, PerftUndDivide) {
    // Both executables must give the same counts, and with "Hash 16" the same as without.
    for (const char* pfad : {ENGINE_PATH, ENGINE_POPCNT_PATH}) {
        EngineProzess_t e(pfad);
        e.sende("uci");
        ASSERT_TRUE(e.warteAuf("uciok"));
        EXPECT_EQ(knotenVon(perftZeile(e, "perft depth 5")), 4865609) << pfad;
        EXPECT_EQ(knotenVon(perftZeile(e, "perft depth 5 Hash 16")), 4865609) << pfad;
        for (const char* befehl : {"perft depth 3 divide", "perft depth 3 divide Hash 16"}) {
            const std::vector<std::string> z = bisBereit(e, {befehl});
            // The starting position has 20 moves, so divide prints 20 move lines and one total.
            ASSERT_EQ(z.size(), 21u) << befehl;
            long summe = 0;
            for (int i = 0; i < 20; ++i) {
                ASSERT_EQ(z[i].rfind("info move ", 0), 0u) << z[i];
                ASSERT_GT(knotenVon(z[i]), 0) << z[i];
                summe += knotenVon(z[i]);
            }
            // The parts must add up to the known depth 3 count, and the total line is checked
            // separately against the same number.
            EXPECT_EQ(summe, 8902);
            EXPECT_EQ(knotenVon(z[20]), 8902) << z[20];
        }
        e.sende("quit");
        EXPECT_EQ(e.warteAufEnde(), 0);
    }
}

TEST(EnginePipe, Positionen) {
    EngineProzess_t e(ENGINE_PATH);
    e.sende("uci");
    ASSERT_TRUE(e.warteAuf("uciok"));
    struct Fall_t {
        std::string position;
        const char* perft;
        long knoten;
    };
    // The rows run in order on one engine, and some depend on the row before: "garbage" and
    // "nothing" must leave the previous position standing, so they expect its count again.
    // Chess960 number 518 is the normal starting array, hence 8902 as from startpos.
    const Fall_t faelle[] = {
        {std::string("position fen ") + Kiwipete, "perft depth 3", 97862},
        {"position fen garbage", "perft depth 3", 97862},  // ignored: the position stays
        {std::string("position fen ") + Kiwipete, "perft depth 1", 48},
        {"position nothing", "perft depth 1", 48},
        {"position startpos moves e2e4", "perft depth 1", 20},
        {"position startpos moves e2e5 a1a2 e1e2 e2e4 e7e5 g1f3", "perft depth 2", -1},
        {"position Chess960 518", "perft depth 3", 8902},
        {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5c6 d7c6 e1g1", "perft depth 1", -1},
    };
    for (const Fall_t& f : faelle) {
        // The newline makes this two commands in one send. The perft line comes last, so it is the
        // one read.
        const long n = knotenVon(perftZeile(e, f.position + "\n" + f.perft));
        // A count of -1 in the table means that no exact number is pinned; the perft must still
        // report a positive one.
        if (f.knoten >= 0)
            EXPECT_EQ(n, f.knoten) << f.position;
        else
            EXPECT_GT(n, 0) << f.position;
    }
    // e2e5, a1a2 and e1e2 are skipped: the same as the plain line.
    const long mitUnsinn = knotenVon(perftZeile(e, "position startpos moves e2e5 a1a2 e1e2 e2e4 e7e5 g1f3\nperft depth 3"));
    const long ohne = knotenVon(perftZeile(e, "position startpos moves e2e4 e7e5 g1f3\nperft depth 3"));
    EXPECT_EQ(mitUnsinn, ohne);
    EXPECT_GT(ohne, 0);
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(), 0);
}

TEST(EnginePipe, SetoptionGrenzfaelleUndUnsinn) {
    EngineProzess_t e(ENGINE_PATH);
    e.sende("uci");
    ASSERT_TRUE(e.warteAuf("uciok"));
    // Arbitrary bytes; with a command word in front the line stays within
    // the 39,999 characters a line may have.
    std::string binaer(39900, 'x');
    // 131 is odd, so the bytes run through all 256 values before repeating: 7, 138, 13 and so on.
    // A newline becomes a space, as it would split the line in two.
    for (std::size_t i = 0; i < binaer.size(); ++i) {
        const char c = char((i * 131 + 7) % 256);
        binaer[i] = c == '\n' ? ' ' : c;
    }
    const std::vector<std::string> zeilen = {
        "setoption name Hash value 0",
        "setoption name Hash value 99999999999999999999999999",
        "setoption name Hash value abc",
        "setoption name Hash",
        "setoption name Clear Hash",
        "setoption name MultiPV_Score value 50",
        "setoption name OwnBook value TRUE",
        "setoption name BitbasePath value /tmp/x    ",
        "setoption name BookFile value " + std::string(5000, 'b'),
        "setoption name " + std::string(30000, 'n'),
        "setoption",
        "setoption ",
        "go",  // with nothing: the clock formula on 0 ms
        "stop",
        std::string(39999, 'y'),
        binaer + std::string(99, 'q'),
        "position fen " + binaer,
        "position startpos moves " + binaer,
        "go searchmoves " + binaer,
        "stop",
        "perft depth 1 Hash " + binaer,
        "debug on",
        "debug off",
        "ucinewgame",
    };
    // The lines go out together and are not answered singly; what counts is that the engine
    // reaches "readyok".
    const std::vector<std::string> vorher = bisBereit(e, zeilen);
    // Only these three kinds of output are allowed, so any other reply to the nonsense fails.
    for (const std::string& z : vorher)
        EXPECT_TRUE(z.rfind("bestmove ", 0) == 0 || z.rfind("info depth ", 0) == 0 ||
                    z.rfind("info string position: Illegal FEN string: ", 0) == 0)
            << z.substr(0, 80);
    // The engine still works.
    EXPECT_EQ(knotenVon(perftZeile(e, "position startpos\nperft depth 2")), 400);
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(), 0);
}

// A line longer than the engine reads (39,999 characters) is reported and
// skipped in both protocols, with and without "debug on"; the engine reads on
// and answers the next command. A line just within the limit is read.
TEST(EnginePipe, ZuLangeZeileWirdGemeldetUndUebersprungen) {
    struct Fall_t {
        std::vector<std::string> anfang;  // handshake up to the long line
        std::string frage, antwort;       // after the long line
        std::string meldung;              // on standard output, or empty (UCI)
    };
    const Fall_t faelle[] = {
        {{"uci"}, "isready", "readyok", ""},
        {{"uci", "debug on"}, "isready", "readyok", ""},
        {{"xboard", "protover 2"}, "ping 7", "pong 7", "Error (line too long): skipped"},
    };
    for (const Fall_t& f : faelle) {
        EngineProzess_t e(ENGINE_PATH);
        for (const std::string& z : f.anfang)
            e.sende(z);
        ASSERT_TRUE(e.warteAuf(f.anfang[0] == "uci" ? "uciok" : "feature done=1").has_value());
        // One character more than the limit of 39,999.
        e.sende(std::string(40000, 'z'));
        // The blanks bring the question close to the limit without passing it: 39,990 + 7 for
        // "isready" is 39,997. It must be answered, so the skip has to end exactly at the long
        // line's newline.
        e.sende(std::string(39990, ' ') + f.frage);
        std::vector<std::string> davor;
        ASSERT_TRUE(e.warteAuf(f.antwort, &davor, 20000).has_value()) << f.anfang.back();
        // Only the xboard case also expects the message on standard output; the one on standard
        // error below is required in every case.
        if (!f.meldung.empty()) {
            EXPECT_NE(std::find(davor.begin(), davor.end(), f.meldung), davor.end()) << f.anfang.back();
        }
        EXPECT_NE(e.fehlerAusgabe().find("info string input line longer than 39999 characters skipped"),
                  std::string::npos);
        e.sende("quit");
        EXPECT_EQ(e.warteAufEnde(), 0);
    }
}

TEST(EnginePipe, EingabeendeBeendetDasPondern) {
    EngineProzess_t e(ENGINE_PATH, {"--Rnd"});
    e.sende("uci");
    ASSERT_TRUE(e.warteAuf("uciok"));
    e.sende("position startpos");
    e.sende("go ponder wtime 1000 btime 1000");
    // Pondering must not end by itself, yet the engine has to answer "isready" while it runs.
    EXPECT_TRUE(bisBereit(e, {}).empty());  // still pondering: no bestmove yet
    // End of input acts like a stop followed by quit: the best move is still printed, then the
    // process ends with 0.
    e.schliesseEingabe();
    const auto zeile = e.warteAuf("bestmove ");
    ASSERT_TRUE(zeile.has_value());
    Spiel_t spiel;
    // "bestmove " is nine characters long, so the rest is the move, which must be legal from the
    // starting position.
    EXPECT_TRUE(spiel.spiele(zeile->substr(9))) << *zeile;
    EXPECT_EQ(e.warteAufEnde(), 0);
}

TEST(EnginePipe, NachQuitKeineAusgabe) {
    EngineProzess_t e(ENGINE_PATH, {"--Rnd"});
    e.sende("uci");
    ASSERT_TRUE(e.warteAuf("uciok"));
    e.sende("position startpos");
    e.sende("go ponder");
    // Unlike the end of input, "quit" during pondering must drop the pending best move.
    e.sende("quit");
    EXPECT_FALSE(e.liesZeile(20000).has_value());
    EXPECT_EQ(e.warteAufEnde(), 0);
}

TEST(EnginePipe, UciTest) {
    EngineProzess_t e(ENGINE_PATH);
    const std::vector<std::string> z =
        bisBereit(e, {"ucitest", "position startpos", "go depth 1", "position startpos moves e2e4", "go depth 1", "stop"});
    // "ucitest" takes the place of the usual handshake, and each of the two "go" commands yields
    // one line of figures instead of a best move.
    ASSERT_EQ(z.size(), 2u);
    const std::regex muster("^ {2}[12] +\\d+\\.\\d{3} +\\d+\\.\\d{3} +\\d+\\.\\d{3}$");
    for (const std::string& zeile : z)
        EXPECT_TRUE(std::regex_match(zeile, muster)) << zeile;
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(), 0);
}

TEST(EnginePipe, ZweiLaeufeWaehlenVerschieden) {
    // Seeded by time and process id: five moves in a row agree by chance
    // with probability 20^-5.
    std::string folge[2];
    for (std::string& f : folge) {
        EngineProzess_t e(ENGINE_PATH, {"--Rnd"});
        e.sende("uci");
        e.sende("position startpos");
        // The position is not sent again, so every "go" picks from the same 20 first moves, giving
        // 20^5 = 3,200,000 possible sequences.
        for (int i = 0; i < 5; ++i) {
            e.sende("go");
            const auto zeile = e.warteAuf("bestmove ");
            ASSERT_TRUE(zeile.has_value());
            f += *zeile;
        }
        e.sende("quit");
        EXPECT_EQ(e.warteAufEnde(), 0);
    }
    EXPECT_NE(folge[0], folge[1]);
}

TEST(EnginePipe, ZufallsPartien) {
    // Whole games: each move through another way of ending a search.
    for (const char* pfad : {ENGINE_PATH, ENGINE_POPCNT_PATH}) {
        EngineProzess_t e(pfad, {"--Rnd"});
        e.sende("uci");
        ASSERT_TRUE(e.warteAuf("uciok"));
        for (int partie = 0; partie < 3; ++partie) {
            Spiel_t spiel;
            e.sende("ucinewgame");
            // The limit keeps a long random game from running on; a game cut off here is accepted
            // below.
            for (int ply = 0; ply < 400 && !spiel.ende(); ++ply) {
                // The whole game is sent every time, so the engine's position is rebuilt from the
                // move list and compared with our record by the legality of its reply.
                e.sende("position startpos moves" + spiel.zuege);
                switch (ply % 5) {
                case 0: e.sende("go wtime 1000 btime 1000 winc 10 binc 10"); break;
                // "go infinite" and the ponder search below need their second command before a
                // best move may come.
                case 1: e.sende("go infinite"); e.sende("stop"); break;
                case 2: e.sende("go ponder wtime 5000 btime 5000"); e.sende("ponderhit"); break;
                case 3: e.sende("go depth 3"); break;
                // ply is 4, 9, 14 and so on here, so even and odd values alternate between the
                // node limit and the move time.
                case 4: e.sende(ply % 2 ? "go movetime 10" : "go nodes 100"); break;
                }
                const auto zeile = e.warteAuf("bestmove ");
                ASSERT_TRUE(zeile.has_value()) << "ply " << ply << ":" << spiel.zuege;
                ASSERT_TRUE(spiel.spiele(zeile->substr(9))) << *zeile << " after" << spiel.zuege;
            }
            // A move adds at least five characters with its space, so 400 plies give 2,000 or
            // more, above the 1,600 asked for. A shorter text means the loop must have ended with
            // the game.
            EXPECT_TRUE(spiel.ende() || spiel.zuege.size() > 400 * 4);
            // At the end of the game (mate, stalemate) there is no move to give.
            int ergebnis = 0;
            // A game stopped only by repetition still has legal moves, so just the endings from
            // partieEnde are tried.
            if (partieEnde(spiel.partie.stellung, spiel.knoten[spiel.aktuell], ergebnis)) {
                e.sende("position startpos moves" + spiel.zuege);
                // No "bestmove" line may appear, but the engine must still answer "isready".
                EXPECT_TRUE(bisBereit(e, {"go wtime 1000 btime 1000"}).empty());
            }
        }
        e.sende("quit");
        EXPECT_EQ(e.warteAufEnde(), 0);
    }
}

TEST(EnginePipe, MattZufallSpieltMatt) {
    EngineProzess_t e(ENGINE_PATH, {"--RndMate"});
    e.sende("uci");
    // The black king is shut in by its own pawns on f7, g7 and h7, so the rook mates on a8.
    e.sende("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    // Asked five times, because an engine that merely picks at random could hit the mate once by
    // chance.
    for (int i = 0; i < 5; ++i) {
        e.sende("go");
        EXPECT_EQ(e.warteAuf("bestmove "), "bestmove a1a8");
    }
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(), 0);
}
