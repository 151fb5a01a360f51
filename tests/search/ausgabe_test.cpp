// The outputs: score texts, the UCI lines of every slot (written into a
// memory stream), silence after "quit", and the "ucitest" timing line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/notation.h"
#include "board/partie.h"
#include "board/zugmachen.h"
#include "search/schnittstelle/ausgabe.h"
#include "search/schnittstelle/grenzen.h"
#include "search/schnittstelle/optionen.h"

namespace {

// A memory stream for an output; lines are read back after a flush.
class Speicher_t {
public:
    // The stream writes the buffer address and length into `daten_` and `groesse_` through the
    // pointers given here, so both members must outlive it and the object has to stay at its
    // address.
    Speicher_t() : datei_(open_memstream(&daten_, &groesse_)) {}
    ~Speicher_t() {
        // Close first: closing still flushes into the buffer and may move it. The buffer from
        // open_memstream belongs to the caller, hence the free afterwards.
        std::fclose(datei_);
        std::free(daten_);
    }
    std::FILE* datei() { return datei_; }
    std::vector<std::string> zeilen() {
        // `daten_` and `groesse_` are only up to date after a flush or close; without this the
        // text built below could miss the latest output.
        std::fflush(datei_);
        std::vector<std::string> ergebnis;
        std::string text(daten_, groesse_);
        // Splits without the newlines. "a\nb" gives "a" and "b": at the last piece `nl` is npos,
        // substr clamps the huge length to the rest, and `pos` jumps to the end. A final newline
        // adds no empty line.
        for (std::size_t pos = 0; pos < text.size();) {
            const std::size_t nl = text.find('\n', pos);
            ergebnis.push_back(text.substr(pos, nl - pos));
            pos = nl == std::string::npos ? text.size() : nl + 1;
        }
        return ergebnis;
    }

private:
    // Declared before `datei_` on purpose: members are initialised in this order, so the null and
    // 0 are set before open_memstream receives the addresses and cannot overwrite what it stores.
    char* daten_ = nullptr;
    std::size_t groesse_ = 0;
    std::FILE* datei_;
};

// One row of the table: an internal score and the exact text expected. Mate scores lie above
// 249000 in magnitude and count plies down from 250000: 249997 is 3 plies, so mate in 2 moves.
// Other scores are tenths of a centipawn, rounded away from zero (11 gives 2), except that 1 and
// -1 give 0.
struct ScoreFall_t {
    int score;
    const char* text;
};

// clang-format off
const ScoreFall_t ScoreFaelle[] = {
    {249999, " score mate 1"},    {249998, " score mate 1"},    {249997, " score mate 2"},
    {-249998, " score mate -1"},  {-249999, " score mate -1"},  {-249997, " score mate -2"},
    {249001, " score mate 500"},  {-249001, " score mate -500"},
    {249000, " score cp 24900"},  {-249000, " score cp -24900"},
    // Bitbase wins, also read a few plies shallower, are no mate distances.
    {200000, " score cp 20000"},  {199996, " score cp 20000"},  {-199996, " score cp -20000"},
    {200004, " score cp 20001"},
    {15, " score cp 2"},          {-15, " score cp -2"},
    {1, " score cp 0"},           {-1, " score cp 0"},          {0, " score cp 0"},
    {2, " score cp 1"},           {10, " score cp 1"},          {11, " score cp 2"},
    {-2, " score cp -1"},         {-10, " score cp -1"},        {-11, " score cp -2"},
};
// clang-format on

class UciAusgabeTest : public ::testing::Test {
protected:
    UciAusgabeTest() : ausgabe(KeineOptionen, speicher.datei()) {
        (void)setzePartie(partie, knoten, nullptr);
    }
    Zug zug(const char* text) const { return liesZug(partie.stellung, text); }
    // The lines after the handshake (identification and "uciok").
    std::vector<std::string> zeilen() {
        // The handshake is three lines, written when `ausgabe` is constructed. At least those
        // three must be present, or `begin() + 3` would run past the end.
        std::vector<std::string> alle = speicher.zeilen();
        return std::vector<std::string>(alle.begin() + 3, alle.end());
    }

    // Must stay ahead of `ausgabe`, which is constructed on this stream and already writes to it;
    // it is also destroyed after it.
    Speicher_t speicher;
    UciAusgabe_t ausgabe;
    Partie_t partie;
    Knoteninfo_t knoten;
};

}  // namespace

TEST(ScoreText, Tabelle) {
    for (const ScoreFall_t& f : ScoreFaelle) {
        char text[48];
        scoreText(f.score, text, sizeof text);
        EXPECT_STREQ(text, f.text) << f.score;
    }
}

TEST_F(UciAusgabeTest, HandshakeOhneOptionen) {
    const std::vector<std::string> erwartet = {"id name Brindlex 2018-12-23", "id author Hadrik Pelmot", "uciok"};
    EXPECT_EQ(speicher.zeilen(), erwartet);
}

TEST_F(UciAusgabeTest, StatistikUndVarianteBeiZeitNull) {
    const Zug pv[] = {zug("e2e4")};
    // Depth counts from 0 here and is printed from 1. Time 0 is raised to 1 ms, so the speed is
    // 5000 * 1000 / 1 = 5000000 and nothing divides by zero.
    ausgabe.iterationsStatistik(0, 0, 0, 5000, 0, 0);
    // Same nodes and time, but half the speed: this line divides by the time plus 1 ms, 5000 *
    // 1000 / 2 = 2500000. The full window of -250000 to 250000 keeps any bound word out.
    ausgabe.hauptvariante(partie.stellung, pv, 1, 0, -250000, 250000, 0, 0, 0, 5000, 0, 0, false);
    const std::vector<std::string> erwartet = {
        "info depth 1 seldepth 1 time 1 nodes 5000 nps 5000000 hashfull 0",
        "info depth 1 seldepth 1 score cp 0 time 1 nodes 5000 nps 2500000 hashfull 0 pv e2e4",
    };
    EXPECT_EQ(zeilen(), erwartet);
}

TEST_F(UciAusgabeTest, Slots) {
    const Zug pv[] = {zug("e2e4")};
    ausgabe.iterationsStatistik(4, 9, 2000, 1000000, 123, 7);
    // A selective depth below the printed depth is raised to it (3 becomes 5), and zero table hits
    // leave out "tbhits".
    ausgabe.iterationsStatistik(4, 3, 2000, 1000000, 123, 0);
    ausgabe.besterZug(partie.stellung, zug("g1f3"), 0);
    ausgabe.aktuellerZug(partie.stellung, zug("b1c3"), 3, 10);
    ausgabe.multiPvZeile(partie.stellung, pv, 1, 2, -25, 4);
    // Score 3000 is above the window's upper end 2000, so the line says "lowerbound"; the next
    // call mirrors it below -2000. The speed is 1000 * 1000 / (999 + 1) = 1000.
    ausgabe.hauptvariante(partie.stellung, pv, 1, 3000, -250000, 2000, 6, 12, 999, 1000, 5, 2, false);
    ausgabe.hauptvariante(partie.stellung, pv, 1, -3000, -2000, 250000, 6, 12, 999, 1000, 5, 0, false);
    // With the last argument true no line is written, so eight calls give seven lines.
    ausgabe.hauptvariante(partie.stellung, pv, 1, 0, -1, 1, 6, 12, 999, 1000, 5, 0, true);
    const std::vector<std::string> erwartet = {
        "info depth 5 seldepth 9 time 2000 nodes 1000000 nps 500000 hashfull 123 tbhits 7",
        "info depth 5 seldepth 5 time 2000 nodes 1000000 nps 500000 hashfull 123",
        "bestmove g1f3",
        "info currmove b1c3 currmovenumber 3 hashfull 10",
        "info multipv 2 depth 5 score cp -3 pv e2e4",
        "info depth 7 seldepth 12 score cp 300 lowerbound time 999 nodes 1000 nps 1000 hashfull 5 tbhits 2 pv e2e4",
        "info depth 7 seldepth 12 score cp -300 upperbound time 999 nodes 1000 nps 1000 hashfull 5 pv e2e4",
    };
    EXPECT_EQ(zeilen(), erwartet);
}

TEST_F(UciAusgabeTest, ZuegeInIhrerStellungGeschrieben) {
    // The ponder move and later PV moves belong to the side to move after
    // the earlier ones; castling shows that they are written from there.
    Partie_t p;
    Knoteninfo_t k;
    ASSERT_TRUE(setzePartie(p, k, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
    const Zug e1g1 = liesZug(p.stellung, "e1g1");
    ASSERT_NE(e1g1, 0u);
    // Played on a copy, because the output calls below need the position before the first move.
    Stellung_t nachher = p.stellung;
    Knoteninfo_t kNachher;
    Ruecknahme_t r;
    ASSERT_TRUE(macheZug(nachher, k, kNachher, e1g1, r));
    // Read from the position after e1g1, where Black is to move.
    const Zug e8c8 = liesZug(nachher, "e8c8");
    ASSERT_NE(e8c8, 0u);
    const Zug pv[] = {e1g1, e8c8};
    ausgabe.besterZug(p.stellung, e1g1, e8c8);
    ausgabe.hauptvariante(p.stellung, pv, 2, 0, -250000, 250000, 0, 0, 5, 5, 0, 0, false);
    const std::vector<std::string> z = zeilen();
    ASSERT_EQ(z.size(), 2u);
    EXPECT_EQ(z[0], "bestmove e1g1 ponder e8c8");
    EXPECT_NE(z[1].find(" pv e1g1 e8c8"), std::string::npos) << z[1];
}

TEST_F(UciAusgabeTest, LangeVarianteBleibtUnter1000Zeichen) {
    // Knights out and back: 400 moves, far more than fit.
    std::vector<Zug> pv;
    Stellung_t s = partie.stellung;
    // Two slots used in turn: move i reads `k[i & 1]` and writes the other, so source and target
    // never coincide.
    Knoteninfo_t k[2];
    berechneKnoteninfo(s, k[0]);
    // After these four moves the pieces stand as before, so the round can repeat 100 times with
    // each move still legal.
    const char* runde[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 400; ++i) {
        const Zug z = liesZug(s, runde[i % 4]);
        ASSERT_NE(z, 0u);
        pv.push_back(z);
        Ruecknahme_t r;
        ASSERT_TRUE(macheZug(s, k[i & 1], k[1 - (i & 1)], z, r));
    }
    ausgabe.hauptvariante(partie.stellung, pv.data(), int(pv.size()), 0, -250000, 250000, 9, 9, 5, 5, 0, 0, false);
    ausgabe.multiPvZeile(partie.stellung, pv.data(), int(pv.size()), 1, 0, 9);
    const std::vector<std::string> z = zeilen();
    ASSERT_EQ(z.size(), 2u);
    for (const std::string& zeile : z) {
        EXPECT_LT(zeile.size(), 1000u);
        // Each move takes five characters with its space. A line filled up to the limit of 999
        // therefore wastes at most four, which gives 995 as the lower bound.
        EXPECT_GE(zeile.size(), 995u);
        // The moves that fit, in order.
        std::size_t pos = zeile.find(" pv ") + 4;
        // Steps over four letters and a space; a move cut off at the end would fail the
        // comparison.
        for (int i = 0; pos < zeile.size(); ++i, pos += 5)
            ASSERT_EQ(zeile.substr(pos, 4), runde[i % 4]) << zeile;
    }
}

TEST_F(UciAusgabeTest, StummNachQuit) {
    // Set after the handshake, whose three lines `zeilen()` drops, so an empty result means that
    // none of the calls below wrote anything, not even "bestmove".
    ausgabe.stumm = true;
    const Zug pv[] = {zug("e2e4")};
    ausgabe.schreibeZeile("readyok");
    ausgabe.iterationsStatistik(0, 0, 0, 5000, 0, 0);
    ausgabe.besterZug(partie.stellung, pv[0], 0);
    ausgabe.aktuellerZug(partie.stellung, pv[0], 1, 0);
    ausgabe.hauptvariante(partie.stellung, pv, 1, 0, -250000, 250000, 0, 0, 0, 5000, 0, 0, false);
    ausgabe.multiPvZeile(partie.stellung, pv, 1, 1, 0, 0);
    EXPECT_TRUE(zeilen().empty());
}

TEST(UciTestausgabe, ZeitzeileMitSummeUndGeometrischemMittel) {
    Speicher_t speicher;
    Suchgrenzen_t grenzen;
    // `ausgabe` has to see later changes to `grenzen`: the start time is set anew before each
    // search ends.
    UciTestausgabe_t ausgabe(grenzen, speicher.datei());
    Partie_t p;
    Knoteninfo_t k;
    (void)setzePartie(p, k, nullptr);
    // Searches of 0.5 s and 2 s: the start time is put back instead of waiting.
    grenzen.startzeit = Suchgrenzen_t::jetzt() - 500;
    ausgabe.besterZug(p.stellung, 0, 0);
    grenzen.startzeit = Suchgrenzen_t::jetzt() - 2000;
    ausgabe.besterZug(p.stellung, 0, 0);
    // These two calls must print nothing; only `besterZug` produces a line, hence the two lines
    // expected.
    ausgabe.hauptvariante(p.stellung, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false);
    ausgabe.iterationsStatistik(0, 0, 0, 0, 0, 0);
    const std::vector<std::string> z = speicher.zeilen();
    ASSERT_EQ(z.size(), 2u);
    // Columns: search number, its seconds, sum, geometric mean. The second mean is sqrt(0.5 * 2.0)
    // = 1.0; an arithmetic mean would be 1.25 and fall outside the tolerance.
    const double erwartet[2][4] = {{1, 0.5, 0.5, 0.5}, {2, 2.0, 2.5, 1.0}};
    for (int i = 0; i < 2; ++i) {
        int n = 0;
        double t = 0, summe = 0, mittel = 0;
        ASSERT_EQ(std::sscanf(z[i].c_str(), "%d %lf %lf %lf", &n, &t, &summe, &mittel), 4) << z[i];
        EXPECT_EQ(n, erwartet[i][0]);
        // The tolerance covers the time that passes between setting the start time and the call.
        EXPECT_NEAR(t, erwartet[i][1], 0.05) << z[i];
        EXPECT_NEAR(summe, erwartet[i][2], 0.05) << z[i];
        EXPECT_NEAR(mittel, erwartet[i][3], 0.05) << z[i];
    }
    // Fixed columns: three characters for the number, then three fields of 13.
    EXPECT_EQ(z[0].size(), 3u + 3 * 13);
}

TEST(UciTestausgabe, MindestensZehnMillisekunden) {
    Speicher_t speicher;
    Suchgrenzen_t grenzen;
    UciTestausgabe_t ausgabe(grenzen, speicher.datei());
    Partie_t p;
    Knoteninfo_t k;
    (void)setzePartie(p, k, nullptr);
    grenzen.startzeit = Suchgrenzen_t::jetzt() + 60000;  // a clock step backwards
    ausgabe.besterZug(p.stellung, 0, 0);
    // The start lies a minute ahead, so the elapsed time is negative; it is raised to 0.010 s,
    // which then appears as time, sum and mean alike.
    EXPECT_EQ(speicher.zeilen(), std::vector<std::string>{"  1        0.010        0.010        0.010"});
}

TEST(TestAusgabe, BehaeltDasLetzteErgebnis) {
    TestAusgabe_t a;
    Partie_t p;
    Knoteninfo_t k;
    (void)setzePartie(p, k, nullptr);
    const Zug pv[] = {liesZug(p.stellung, "d2d4"), liesZug(p.stellung, "d2d4")};
    a.hauptvariante(p.stellung, pv, 2, 123, 0, 0, 0, 0, 0, 0, 0, 0, true);
    // A move other than the variation's first, so the checks can tell the two stored moves apart.
    a.besterZug(p.stellung, liesZug(p.stellung, "c2c4"), 0);
    EXPECT_EQ(a.ersterPvZug, pv[0]);
    EXPECT_EQ(a.letzterScore, 123);
    EXPECT_EQ(a.bester, liesZug(p.stellung, "c2c4"));
    // The length decides, not the pointer: with length 0 the stored first move is reset to 0
    // although `pv` still holds moves.
    a.hauptvariante(p.stellung, pv, 0, -5, 0, 0, 0, 0, 0, 0, 0, 0, false);
    EXPECT_EQ(a.ersterPvZug, 0u);
}
