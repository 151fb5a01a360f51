// The PGN reader: a table of small PGN texts with the moves read and the exact
// error line, and the real game files replayed against pgn-extract.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "board/partie.h"
#include "book/pgn_leser.h"
#include "tests/book/buch_hilfe.h"

namespace {

// Feeds PGN text and real game files to PgnLeser_t and checks the moves read and the exact error
// text. Both collecting helpers give the reader a temporary error stream, call it until it
// delivers no more games, turn each game into a line of coordinate moves and only then read the
// stream back. The small cases compare that with a table. The real games go through the same
// reader and through the external program pgn-extract, and the two move lists are compared game by
// game. The rating filter is tested directly on a reader that gets no error stream.
const std::string Kopf = "[White \"a\"]\n[Black \"b\"]\n";

// Holds games and errors side by side, because a text can yield both: games read before an error
// stay in the list.
struct Lauf_t {
    std::vector<std::string> partien;  // coordinate moves of each game read
    std::string fehler;                // the error stream, file name replaced by "F"
};

// The result of opening is not checked here, since a failure to open shows up in the error text.
// The stream is declared before the reader that writes to it, so it is closed only after the
// reader is gone.
Lauf_t liesAlles(const std::string& text) {
    TempDatei_t datei("pgn_fall.pgn", text);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> fehler(testDatei(), std::fclose);
    PgnLeser_t leser(fehler.get());
    Lauf_t lauf;
    (void)leser.oeffne(datei.c());
    std::vector<Zug> zuege;
    PgnTags tags;
    while (leser.liesPartie(zuege, tags))
        lauf.partien.push_back(zugText(leser.startStellung(), zuege));
    const std::string roh = inhalt(fehler.get());
    for (std::size_t von = 0;;) {
        const std::size_t p = roh.find(datei.pfad(), von);
        lauf.fehler.append(roh, von, p == std::string::npos ? std::string::npos : p - von);
        if (p == std::string::npos) break;
        lauf.fehler += 'F';
        von = p + datei.pfad().size();
    }
    return lauf;
}

// An empty error text demands that the reader wrote nothing at all. An empty game list and a list
// with one empty string differ: the latter is one game without moves.
struct Fall_t {
    const char* name;
    std::string text;
    std::vector<std::string> partien;
    std::string fehler;  // whole error line without "info string PGN-Parser: file F "
};

// Supplies the line end too. As the whole stream is compared, a second error line would fail the
// case.
std::string zeile(const std::string& rest) { return "info string PGN-Parser: file F " + rest + "\n"; }

TEST(PgnLeser, Randfaelle) {
    // Kept as a string of its own because a hex escape takes in all hex digits that follow:
    // written inline before the 4 of a move, \xBF4 would be read as a single, too large escape.
    const std::string bom = "\xEF\xBB\xBF";
    const Fall_t faelle[] = {
        {"empty file", "", {}, ""},
        {"three moves", Kopf + "[Result \"*\"]\n1. e4 e5 2. Nf3 *", {"e2e4 e7e5 g1f3"}, ""},
        {"marker differs from Result", Kopf + "[Result \"1-0\"]\n1. e4 e5 2. Nf3 *",
         {}, zeile("line 4 char 17: Game termination marker different from Result")},
        {"variation, comment and glyph skipped",
         Kopf + "[Result \"1-0\"]\n1. e4 (1. d4 d5) e5 {a comment} $1 1-0", {"e2e4 e7e5"}, ""},
        {"nested variations", Kopf + "[Result \"*\"]\n1. e4 (1. d4 (1. c4 c5) d5) e5 *", {"e2e4 e7e5"}, ""},
        {"Black missing", "[White \"a\"]\n[Result \"*\"]\n1. e4 *", {},
         zeile("line 3 char 7: 'Black' missing (in game above current line)")},
        {"Result missing", Kopf + "1. e4 *", {}, zeile("line 3 char 7: 'Result' missing (in game above current line)")},
        {"unquoted tag value", "[White Bob]\n", {}, zeile("line 1 char 11: String erwartet")},
        {"tag name not a symbol", "[\"White\" \"Bob\"]\n", {}, zeile("line 1 char 9: symbol expected")},
        {"tag not closed", "[White \"Bob\" [", {}, zeile("line 1 char 14: ']' expected")},
        {"byte order mark and escape line at the start",
         bom + "% an escape line\n" + Kopf + "[Result \"*\"]\n1. d4 *", {"d2d4"}, ""},
        {"byte order mark inside a move", Kopf + "[Result \"*\"]\n1. e" + bom + "4 *", {"e2e4"}, ""},
        {"0xEF without the rest of a byte order mark", "[White \"\xEF\xBBx\"]\n[Black \"b\"]\n[Result \"*\"]\n*",
         {""}, ""},
        {"percent sign not in column 1", Kopf + "[Result \"*\"]\n1. e4 % e5 *", {},
         zeile("line 4 char 8: illegal move %")},
        {"FEN tag", Kopf + "[Result \"*\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n1. e4 Kd7 *", {"e2e4 e8d7"},
         ""},
        {"unreadable FEN tag", Kopf + "[Result \"*\"]\n[FEN \"8/8/8 w\"]\n1. e4 *", {},
         zeile("line 4 char 15: illegal FEN 8/8/8 w")},
        {"tag pair after the first move",
         Kopf + "[Result \"*\"]\n1. e4 [FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"] e5 *", {},
         zeile("line 4 char 8: tag pair after the first move")},
        {"end of file inside a string", "[White \"Bob", {}, zeile("line 1 char 11: unexpected end of file")},
        {"end of file inside a comment", Kopf + "[Result \"*\"]\n1. e4 {never closed", {},
         zeile("line 4 char 19: unexpected end of file")},
        {"end of file inside a variation", Kopf + "[Result \"*\"]\n1. e4 (1. d4", {},
         zeile("line 4 char 12: unexpected end of file")},
        {"game cut off", Kopf + "[Result \"*\"]\n1. e4 e5", {}, zeile("line 4 char 8: unexpected end of file")},
        {"unbalanced )", Kopf + "[Result \"*\"]\n1. e4 ) *", {}, zeile("line 4 char 8: unexpected ')'")},
        {"stray ]", Kopf + "[Result \"*\"]\n1. e4 ] *", {}, zeile("line 4 char 8: unexpected ']'")},
        {"string in the movetext", Kopf + "[Result \"*\"]\n1. e4 \"x\" *", {},
         zeile("line 4 char 10: unexpected string x")},
        {"illegal SAN", Kopf + "[Result \"*\"]\n1. e5 *", {}, zeile("line 4 char 6: illegal move e5")},
        {"suffix is a symbol of its own", Kopf + "[Result \"*\"]\n1. e4! *", {}, zeile("line 4 char 7: illegal move !")},
        {"binary byte 0xFF is not the end of the file", Kopf + "[Result \"*\"]\n1. e4 \xFF e5 *", {},
         zeile("line 4 char 8: illegal move \xFF")},
        {"two games, the second bad",
         Kopf + "[Result \"*\"]\n1. e4 *\n\n" + Kopf + "[Result \"*\"]\n1. Nf6 *", {"e2e4"},
         zeile("line 9 char 7: illegal move Nf6")},
        {"escape escapes in strings", "[White \"a\\\"b\\\\\"]\n[Black \"b\"]\n[Result \"*\"]\n1. c4 ; comment\n*",
         {"c2c4"}, ""},
    };
    for (const Fall_t& f : faelle) {
        // Adds the case name to each failure below; without it a mismatch would not say which
        // table row it belongs to.
        SCOPED_TRACE(f.name);
        const Lauf_t lauf = liesAlles(f.text);
        EXPECT_EQ(lauf.partien, f.partien);
        EXPECT_EQ(lauf.fehler, f.fehler);
    }
}

// After a failed open, asking for a game must return false and add no second message, which is why
// the stream is read only after both calls.
TEST(PgnLeser, UnlesbareDateiUndRiesigeZeile) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> fehler(testDatei(), std::fclose);
    PgnLeser_t leser(fehler.get());
    EXPECT_FALSE(leser.oeffne("/nonexistent/dir/x.pgn"));
    std::vector<Zug> zuege;
    PgnTags tags;
    EXPECT_FALSE(leser.liesPartie(zuege, tags));
    EXPECT_EQ(inhalt(fehler.get()), "info string PGN-Parser: file /nonexistent/dir/x.pgn line 1 char 0: Cannot open file\n");

    // A symbol of 10 MB: one error, a bounded message.
    const Lauf_t lauf = liesAlles(Kopf + "[Result \"*\"]\n1. " + std::string(10'000'000, 'a') + " *");
    EXPECT_TRUE(lauf.partien.empty());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It covers the first 40 characters, and the failure output is cut to 80.
    EXPECT_EQ(lauf.fehler.rfind(zeile("line 4 char 10000004: illegal move aaaa").substr(0, 40), 0), 0u) << lauf.fehler.substr(0, 80);
    EXPECT_LT(lauf.fehler.size(), 5000u);
}

// Black's 2100 alone drops the first game: the average of 2500 and 2100 is 2300, above the limit
// of 2200. The second game passes with 2400 and 2300, so the first call must already deliver its
// result, ratings and FEN.
TEST(PgnLeser, GefiltertNachWertung) {
    const std::string text =
        "[White \"a\"]\n[Black \"b\"]\n[Result \"1-0\"]\n[WhiteElo \"2500\"]\n[BlackElo \"2100\"]\n1. e4 1-0\n"
        "[White \"c\"]\n[Black \"d\"]\n[Result \"0-1\"]\n[WhiteElo \"2400\"]\n[BlackElo \"2300\"]\n"
        "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n1. e3 0-1\n";
    TempDatei_t datei("gefiltert.pgn", text);
    PgnLeser_t leser;
    ASSERT_TRUE(leser.oeffne(datei.c()));
    std::vector<Zug> zuege;
    // The start values differ from the expected ratings, so a reader that leaves them untouched
    // fails the checks.
    int ergebnis = -1, we = 0, se = 0;
    std::string fen;
    ASSERT_TRUE(leser.liesGefiltertePartie(zuege, nullptr, &ergebnis, &fen, &we, &se, 2200));
    EXPECT_EQ(ergebnis, ErgebnisSchwarz);
    EXPECT_EQ(we, 2400);
    EXPECT_EQ(se, 2300);
    EXPECT_EQ(fen, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    // False means the end of the file here, not an error; ok() tells the two apart.
    EXPECT_FALSE(leser.liesGefiltertePartie(zuege, nullptr, &ergebnis, &fen, &we, &se, 2200));
    EXPECT_TRUE(leser.ok());
}

// ---- the real game files against pgn-extract -------------------------------

// Games of a file as our reader replays them; stops at the first error.
std::vector<std::string> unserePartien(const std::string& datei, int max, std::string& fehler) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(testDatei(), std::fclose);
    PgnLeser_t leser(f.get());
    std::vector<std::string> partien;
    (void)leser.oeffne(datei.c_str());
    std::vector<Zug> zuege;
    PgnTags tags;
    // A negative max means no limit. The count is tested before the reader is called, so a game
    // beyond the limit is never read and an error in it cannot reach `fehler`.
    while ((max < 0 || int(partien.size()) < max) && leser.liesPartie(zuege, tags))
        partien.push_back(zugText(leser.startStellung(), zuege));
    fehler = inhalt(f.get());
    return partien;
}

// pgn-extract's UCI-style move lists, the result dropped.
std::vector<std::string> referenzPartien(const std::string& datei, int max) {
    // The parsing below takes one output line as one game. The very large line width keeps long
    // games from being wrapped, and comments, glyphs and variations are switched off so that only
    // moves and the result remain.
    const std::string befehl = pgnExtract() + " -s -Wuci --notags -C -N -V -w 1000000" +
                               (max >= 0 ? " --stopafter " + std::to_string(max) : std::string()) + " '" + datei +
                               "' 2>/dev/null";
    std::vector<std::string> partien;
    // A stream from popen must be closed with pclose, which also waits for the child process.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> rohr(popen(befehl.c_str(), "r"), pclose);
    if (!rohr)
        return partien;
    std::string zeile;
    // The character is kept as an int so that a byte 0xFF stays distinct from EOF.
    for (int c; (c = std::fgetc(rohr.get())) != EOF;) {
        if (c != '\n') {
            zeile.push_back(char(c));
            continue;
        }
        // Blank lines between games are no games and must not shift the numbering.
        if (!zeile.empty()) {
            // The result is the last word: "e2e4 e7e5 1-0" is cut to "e2e4 e7e5". A line without a
            // space holds only the result and becomes an empty string, a game without moves.
            // Lower-casing keeps the length, so the position found here stays valid.
            const auto letzte = zeile.rfind(' ');
            // pgn-extract writes promotions in upper case (e7e8Q).
            for (char& c : zeile)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            partien.push_back(letzte == std::string::npos ? std::string() : zeile.substr(0, letzte));
        }
        zeile.clear();
    }
    return partien;
}

// Returns void because the fatal ASSERT macros need it. They leave only this function, so a caller
// goes on with its next file.
void vergleicheMitPgnExtract(const std::string& datei, int max) {
    ASSERT_FALSE(pgnExtract().empty()) << "pgn-extract is not installed (scripts/setup-deps.sh installs it)";
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is kept.
    const std::string name = datei.substr(datei.rfind('/') + 1);
    std::string fehler;
    const std::vector<std::string> unsere = unserePartien(datei, max, fehler);
    const std::vector<std::string> referenz = referenzPartien(datei, max);
    EXPECT_EQ(fehler, "");
    // Fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(unsere.size(), referenz.size());
    // Equal lengths alone would also hold if both sides stopped early; with a limit, exactly that
    // many games must arrive.
    if (max >= 0) {
        EXPECT_EQ(int(unsere.size()), max);
    }
    int abweichend = 0;
    // Stops after five differing games, so a systematic difference does not flood the output.
    for (std::size_t i = 0; i < unsere.size() && abweichend < 5; ++i)
        if (unsere[i] != referenz[i]) {
            ++abweichend;
            ADD_FAILURE() << name << " game " << i + 1 << "\nours:        " << unsere[i]
                          << "\npgn-extract: " << referenz[i];
        }
}

// A full game collection, unpacked from the repository's xz archive into the
// build folder on first use.
std::string volleSammlung(const std::string& name) {
    const std::string ziel = std::string(TEST_BUILD_DIR) + "/" + name;
    // Only the existence of the target is tested. The archive is therefore unpacked under a .tmp
    // name and renamed only if xz succeeded; otherwise an interrupted run would leave a partial
    // file that later runs take for complete.
    if (!std::ifstream(ziel)) {
        const std::string befehl = "xz -dc '" + std::string(DATA_DIR) + "/games/" + name + ".xz' > '" + ziel + ".tmp' && mv '" +
                                   ziel + ".tmp' '" + ziel + "'";
        EXPECT_EQ(std::system(befehl.c_str()), 0) << befehl;
    }
    return ziel;
}

TEST(PgnLeser, EchtePartienWiePgnExtract) {
    vergleicheMitPgnExtract(std::string(DATA_DIR) + "/games/masters-elite-1950-2025-400.pgn", 300);
    vergleicheMitPgnExtract(std::string(DATA_DIR) + "/games/masters-classic-champions-400.pgn", 300);
}

// Without a limit both programs read each collection to its end, so an error in any game fails the
// test.
TEST(PgnLeser, LongAlleEchtenPartienWiePgnExtract) {
    vergleicheMitPgnExtract(volleSammlung("masters-elite-1950-2025.pgn"), -1);
    vergleicheMitPgnExtract(volleSammlung("masters-classic-champions.pgn"), -1);
}

// The one real game with an illegal move: the strict reader names the move,
// its line and the column after it, and delivers no game.
TEST(PgnLeser, IllegalerZugInEchterPartie) {
    const std::string datei = std::string(DATA_DIR) + "/games/gelfand-gareev-2019-illegal-move.pgn";
    std::string fehler;
    EXPECT_TRUE(unserePartien(datei, -1, fehler).empty());
    // The full path appears here because unserePartien returns the error text as written, without
    // the replacement by F.
    EXPECT_EQ(fehler, "info string PGN-Parser: file " + datei + " line 16 char 19: illegal move Qxe1\n");
}

}  // namespace
