// The book file and table: loading (the grammar, weights, "startpos", split
// words, bad and hostile files), the entropy and the last book positions,
// and the move choice during play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/notation.h"
#include "board/partie.h"
#include "book/buch.h"
#include "tests/book/buch_hilfe.h"

namespace {

const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

Stellung_t stellung(const char* fen) {
    Stellung_t s;
    EXPECT_TRUE(liesFen(s, fen)) << fen;
    return s;
}

// Position after coordinate moves from the start.
Stellung_t nach(const std::vector<const char*>& zuege) {
    Stellung_t s;
    setzeGrundstellung(s);
    for (const char* text : zuege) {
        Knoteninfo_t k, kind;
        berechneKnoteninfo(s, k);
        Ruecknahme_t r;
        EXPECT_TRUE(macheZug(s, k, kind, liesZug(s, text), r)) << text;
    }
    return s;
}

std::uint64_t normalSchluessel(const Stellung_t& s) {
    return berechneSchluessel(s.amZug == Weiss ? s : farbTausch(s));
}

// The table as (position before, move text in real orientation, weight),
// keyed by the position's normalised key.
struct Eintrag_t {
    std::uint64_t schluessel;
    std::string zug;
    std::uint32_t gewicht;
    bool operator==(const Eintrag_t&) const = default;
};

Eintrag_t eintrag(const Stellung_t& s, const char* zug, std::uint32_t gewicht) {
    const Zug z = liesZug(s, zug);
    return {normalSchluessel(s), std::to_string(s.amZug == Weiss ? z : z ^ NormalXor), gewicht};
}

std::vector<Eintrag_t> tabelle(const Buch_t& b) {
    std::vector<Eintrag_t> t;
    for (const Bucheintrag_t& e : b.tabelle())
        t.push_back({e.schluessel, std::to_string(e.zug), e.gewicht});
    std::sort(t.begin(), t.end(), [](const Eintrag_t& a, const Eintrag_t& b) {
        return std::tie(a.schluessel, a.zug, a.gewicht) < std::tie(b.schluessel, b.zug, b.gewicht);
    });
    return t;
}

std::vector<Eintrag_t> sortiert(std::vector<Eintrag_t> t) {
    std::sort(t.begin(), t.end(), [](const Eintrag_t& a, const Eintrag_t& b) {
        return std::tie(a.schluessel, a.zug, a.gewicht) < std::tie(b.schluessel, b.zug, b.gewicht);
    });
    return t;
}

bool lade(Buch_t& buch, const TempDatei_t& datei) {
    buch.setzeDateiname(datei.c());
    return buch.lade();
}

const std::string Beispiel = "e2e4 99 e7e5 99 g1f3 99 * * d7d5 40 * * d2d4 60 * * -1";

TEST(BuchDatei, BeispielGibtFuenfEintraege) {
    TempDatei_t datei("beispiel.opn", Beispiel);
    Buch_t buch;
    ASSERT_TRUE(lade(buch, datei));
    const Stellung_t start = nach({});
    const Stellung_t e4 = nach({"e2e4"});
    const Stellung_t e4e5 = nach({"e2e4", "e7e5"});
    EXPECT_EQ(tabelle(buch), sortiert({eintrag(start, "e2e4", 99), eintrag(start, "d2d4", 60),
                                       eintrag(e4, "e7e5", 99), eintrag(e4, "d7d5", 40),
                                       eintrag(e4e5, "g1f3", 99)}));
    // Sorted by key, heaviest first within a key.
    for (std::size_t i = 1; i < buch.tabelle().size(); ++i) {
        const Bucheintrag_t& a = buch.tabelle()[i - 1];
        const Bucheintrag_t& b = buch.tabelle()[i];
        EXPECT_TRUE(a.schluessel < b.schluessel || (a.schluessel == b.schluessel && a.gewicht >= b.gewicht));
    }
}

struct LadeFall_t {
    const char* name;
    std::string text;
    bool gelingt;
    std::size_t eintraege;
};

TEST(BuchDatei, Grammatik) {
    const LadeFall_t faelle[] = {
        {"only an end mark", "*", true, 0},
        {"empty file", "", false, 0},
        {"only blanks", " \n\t ", false, 0},
        {"words after the end are ignored", "e2e4 5 * * garbage -1 x", true, 1},
        {"weight -1 inside the tree", "e2e4 5 e7e5 -1 * * *", false, 0},
        {"weight 0 keeps the replies", "e2e4 0 e7e5 7 * * *", true, 1},
        {"negative weight other than -1 keeps the replies", "e2e4 -5 e7e5 7 * * *", true, 1},
        {"weight not a number", "e2e4 x * *", false, 0},
        {"weight beyond 32 bits", "e2e4 4294967296 * *", false, 0},
        {"missing end mark", "e2e4 5 e7e5 7 *", false, 0},
        {"truncated after a move", "e2e4", false, 0},
        {"unreadable move", "e9e4 5 * *", false, 0},
        {"no own piece on the origin", "e7e5 5 * *", false, 0},
        {"knight moving like a queen: no entry, replies skipped", "g1g5 5 e7e5 3 * * *", true, 0},
        {"startpos 518 at the top", "startpos 518 e2e4 5 * *", true, 1},
        {"startpos inside the replies of e2e4", "e2e4 5 startpos 518 * *", false, 0},
        {"startpos after a finished subtree", "e2e4 5 * startpos 0 d2d4 3 * *", true, 2},
        {"startpos number modulo 960", "startpos 1478 e2e4 5 * *", true, 1},
        {"startpos without number", "startpos x *", false, 0},
        {"startpos with a sign", "startpos -3 *", false, 0},
        {"ten characters split after the ninth", "e2e4xxxxx7 * *", true, 1},
        {"castling forms", "e2e4 1 e7e5 1 g1f3 1 b8c6 1 f1c4 1 f8c5 1 O-O 4 * 0-0 3 * * * * * * * *", true, 8},
        {"move leaving the king in check: no entry, replies skipped",
         "e2e4 5 f7f6 5 d1h5 5 a7a6 9 b2b3 4 * * g7g6 7 * * * * *", true, 4},
    };
    for (const LadeFall_t& f : faelle) {
        SCOPED_TRACE(f.name);
        TempDatei_t datei("grammatik.opn", f.text);
        Buch_t buch;
        EXPECT_EQ(lade(buch, datei), f.gelingt);
        EXPECT_EQ(buch.tabelle().size(), f.eintraege);
    }
}

TEST(BuchDatei, GeteilteWoerterUndTranspositionen) {
    // "e2e4xxxxx7": the move text "e2e4xxxxx" and the weight 7.
    TempDatei_t geteilt("geteilt.opn", "e2e4xxxxx7 * *");
    Buch_t buch;
    ASSERT_TRUE(lade(buch, geteilt));
    EXPECT_EQ(tabelle(buch), std::vector<Eintrag_t>{eintrag(nach({}), "e2e4", 7)});

    // Two move orders to one position: two entries under one key, not added up.
    TempDatei_t trans("trans.opn",
                      "d2d4 5 g8f6 5 c2c4 5 e7e6 3 * * * * c2c4 5 g8f6 5 d2d4 7 e7e6 4 * * * * *");
    ASSERT_TRUE(lade(buch, trans));
    const Stellung_t p = nach({"d2d4", "g8f6", "c2c4"});
    ASSERT_EQ(normalSchluessel(p), normalSchluessel(nach({"c2c4", "g8f6", "d2d4"})));
    int beiP = 0;
    for (const Bucheintrag_t& e : buch.tabelle())
        beiP += e.schluessel == normalSchluessel(p);
    EXPECT_EQ(beiP, 2);

    // Black's entries are stored as White's on the colour flip: the reply
    // e7e5 to e2e4 is the entry e2e4 of the flipped position.
    TempDatei_t spiegel("spiegel.opn", "e2e4 10 e7e5 20 * * *");
    ASSERT_TRUE(lade(buch, spiegel));
    const Stellung_t flip = farbTausch(nach({"e2e4"}));
    bool gefunden = false;
    for (const Bucheintrag_t& e : buch.tabelle())
        if (e.schluessel == berechneSchluessel(flip) && e.gewicht == 20)
            gefunden = e.zug == liesZug(flip, "e2e4");
    EXPECT_TRUE(gefunden);
}

// Knights b1c3 b8c6 c3b1 c6b8 over and over: a legal line of any depth.
std::string tieferZweig(int plies) {
    static const char* const Kreis[] = {"b1c3", "b8c6", "c3b1", "c6b8"};
    std::string text;
    for (int i = 0; i < plies; ++i)
        text += std::string(Kreis[i % 4]) + " 1 ";
    for (int i = 0; i <= plies; ++i)
        text += "* ";
    return text;
}

TEST(BuchDatei, TiefeIstBegrenzt) {
    TempDatei_t grenze("grenze.opn", tieferZweig(MaxBuchTiefe));
    Buch_t buch;
    EXPECT_TRUE(lade(buch, grenze));
    EXPECT_EQ(buch.tabelle().size(), 1000u);
    // One line of 250 repeated entries per position: every probability is 1,
    // and the walk meets the start again after four plies and stops there.
    EXPECT_NEAR(buch.entropie(grenze.c()), 0.0, 1e-12);
    TempDatei_t zuTief("zutief.opn", tieferZweig(MaxBuchTiefe + 1));
    EXPECT_FALSE(lade(buch, zuTief));
    TempDatei_t sehrTief("sehrtief.opn", tieferZweig(200000));
    EXPECT_FALSE(lade(buch, sehrTief));
    EXPECT_TRUE(buch.tabelle().empty());
}

TEST(BuchDatei, MuellUndRiesigeZeilen) {
    std::string muell;
    for (int i = 0; i < 100000; ++i)
        muell.push_back(char((i * 7919 + 13) % 251));
    const std::string faelle[] = {muell, std::string(10'000'000, 'a'), "e2e4 " + std::string(5'000'000, '9'),
                                  "e2e4 5 " + std::string(1'000'000, '*'), std::string(1'000'000, ' ')};
    for (const std::string& f : faelle) {
        TempDatei_t datei("muell.opn", f);
        Buch_t buch;
        (void)lade(buch, datei);
        EXPECT_LE(buch.tabelle().size(), 1u);
    }
}

TEST(BuchEntropie, VonHandGerechnet) {
    TempDatei_t datei("entropie.opn", Beispiel);
    // Probabilities of the positions: start 1, after e4 99/159, after d4
    // 60/159, after e4 e5 and after e4 e5 Nf3 both 99/159 * 99/139, after
    // e4 d5 99/159 * 40/139.
    const double e4 = 99.0 / 159, d4 = 60.0 / 159, e5 = e4 * 99 / 139, d5 = e4 * 40 / 139;
    double h = 0;
    for (const double p : {1.0, e4, d4, e5, e5, d5})
        h -= p * std::log2(p);
    Buch_t buch;
    EXPECT_NEAR(buch.entropie(datei.c()), h, 1e-12);
    EXPECT_NEAR(h, 2.44108, 1e-5);

    TempDatei_t fehlt("fehlt.opn", "e2e4 5");
    EXPECT_EQ(buch.entropie(fehlt.c()), 0.0);
    // Five weights near 10^9: a 32-bit sum would wrap and give
    // probabilities above 1.
    TempDatei_t gross("gross.opn",
                      "e2e4 999999999 * d2d4 999999999 * c2c4 999999999 * g1f3 999999999 * b1c3 999999999 * *");
    EXPECT_NEAR(buch.entropie(gross.c()), std::log2(5.0), 1e-9);
}

TEST(BuchEntropie, LetzteBuchstellungen) {
    TempDatei_t datei("stellungen.opn", Beispiel);
    TempDatei_t aus("stellungen.txt");
    Buch_t buch;
    buch.schreibeStellungen(datei.c(), aus.c());
    char erwartet[200];
    std::snprintf(erwartet, sizeof erwartet, "%g rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -\n",
                  99.0 / 159 * 99 / 139);
    EXPECT_EQ(aus.lies(), erwartet);
    // After e4 (Black to move) the positions are written as seen by White.
    TempDatei_t schwarz("schwarz.opn", "e2e4 5 e7e5 5 * * *");
    buch.schreibeStellungen(schwarz.c(), aus.c());
    EXPECT_EQ(aus.lies(), "1 rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq -\n");
}

// ---- play ------------------------------------------------------------------

std::string text(const Stellung_t& s, Zug z) {
    char t[8];
    return schreibeZug(s, z, t);
}

TEST(BuchSpiel, GewichteUndSeltenerZug) {
    TempDatei_t datei("spiel.opn", "e2e4 99 * d2d4 1 * *");
    Buch_t buch;
    const Stellung_t start = nach({});
    std::map<std::string, int> zaehler;
    for (int i = 0; i < 10000; ++i) {
        Zug z = 0;
        ASSERT_TRUE(buch.waehleZug(datei.c(), start, z, nullptr));
        ++zaehler[text(start, z)];
    }
    EXPECT_EQ(zaehler.size(), 2u);
    EXPECT_GE(zaehler["d2d4"], 50);
    EXPECT_LE(zaehler["d2d4"], 150);

    // Only entry, weight 1: always that move.
    TempDatei_t einzeln("einzeln.opn", "g1f3 1 * *");
    for (int i = 0; i < 20; ++i) {
        Zug z = 0;
        ASSERT_TRUE(buch.waehleZug(einzeln.c(), start, z, nullptr));
        EXPECT_EQ(text(start, z), "g1f3");
    }
}

TEST(BuchSpiel, GrosseGewichteLaufenNichtUeber) {
    TempDatei_t datei("gross_spiel.opn",
                      "e2e4 999999999 * d2d4 999999999 * c2c4 999999999 * g1f3 999999999 * b1c3 999999999 * *");
    Buch_t buch;
    const Stellung_t start = nach({});
    std::map<std::string, int> zaehler;
    for (int i = 0; i < 2000; ++i) {
        Zug z = 0;
        ASSERT_TRUE(buch.waehleZug(datei.c(), start, z, nullptr));
        ++zaehler[text(start, z)];
    }
    ASSERT_EQ(zaehler.size(), 5u);
    for (const auto& [zug, n] : zaehler)
        EXPECT_GT(n, 250) << zug;
}

TEST(BuchSpiel, SchwarzBekommtGespiegelteZuege) {
    TempDatei_t datei("schwarz_spiel.opn", "e2e4 10 c7c5 30 * * *");
    Buch_t buch;
    // The start position with Black to move is the flip of the start.
    const Stellung_t s = stellung("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -");
    Zug z = 0, ponder = 1;
    ASSERT_TRUE(buch.waehleZug(datei.c(), s, z, &ponder));
    EXPECT_EQ(text(s, z), "e7e5");
    Stellung_t danach = s;
    Knoteninfo_t k, kind;
    berechneKnoteninfo(danach, k);
    Ruecknahme_t r;
    ASSERT_TRUE(macheZug(danach, k, kind, z, r));
    EXPECT_EQ(text(danach, ponder), "c2c4");
    // A real reply after 1. e4: c7c5 as stored.
    const Stellung_t e4 = nach({"e2e4"});
    ASSERT_TRUE(buch.waehleZug(datei.c(), e4, z, nullptr));
    EXPECT_EQ(text(e4, z), "c7c5");
}

TEST(BuchSpiel, PonderIstSchwersteAntwort) {
    TempDatei_t datei("ponder.opn", "e2e4 10 e7e5 5 * c7c5 50 * d7d5 1 * * *");
    Buch_t buch;
    const Stellung_t start = nach({});
    const Stellung_t e4 = nach({"e2e4"});
    for (int i = 0; i < 50; ++i) {
        Zug z = 0, ponder = 0;
        ASSERT_TRUE(buch.waehleZug(datei.c(), start, z, &ponder));
        EXPECT_EQ(text(e4, ponder), "c7c5");
    }
    // No entries after the book move: ponder move 0.
    Zug z = 0, ponder = 1;
    ASSERT_TRUE(buch.waehleZug(datei.c(), e4, z, &ponder));
    EXPECT_EQ(ponder, 0u);
}

TEST(BuchSpiel, NeuLadenNurBeiNeuemNamen) {
    TempDatei_t a("neu_a.opn", "e2e4 1 * *");
    TempDatei_t b("neu_b.opn", "c2c4 1 * *");
    Buch_t buch;
    const Stellung_t start = nach({});
    Zug z = 0;
    ASSERT_TRUE(buch.waehleZug(a.c(), start, z, nullptr));
    EXPECT_EQ(text(start, z), "e2e4");
    a.schreibe("d2d4 1 * *");
    ASSERT_TRUE(buch.waehleZug(a.c(), start, z, nullptr));
    EXPECT_EQ(text(start, z), "e2e4");
    ASSERT_TRUE(buch.waehleZug(b.c(), start, z, nullptr));
    EXPECT_EQ(text(start, z), "c2c4");
    ASSERT_TRUE(buch.waehleZug(a.c(), start, z, nullptr));
    EXPECT_EQ(text(start, z), "d2d4");

    // A name that fails to load is remembered: no book until another name.
    TempDatei_t kaputt("neu_kaputt.opn", "e2e4 1");
    EXPECT_FALSE(buch.waehleZug(kaputt.c(), start, z, nullptr));
    kaputt.schreibe("e2e4 1 * *");
    EXPECT_FALSE(buch.waehleZug(kaputt.c(), start, z, nullptr));
    EXPECT_FALSE(buch.waehleZug("/nonexistent/book.opn", start, z, nullptr));
}

TEST(BuchSpiel, IllegalerBuchzugWirdNichtGespielt) {
    const Stellung_t start = nach({});
    const std::uint64_t k = normalSchluessel(start);
    Buch_t buch;
    // e2e5 under the start's key, as a collision or a hand-made table gives it.
    buch.setzeTabelle({{k, 5, kodiere(52, 28 - 8, ArtBauer)}}, "handgemacht");
    Zug z = 0;
    EXPECT_FALSE(buch.waehleZug("handgemacht", start, z, nullptr));
    // Legal move, illegal ponder reply: the move is played without it.
    const std::uint64_t k2 = normalSchluessel(nach({"e2e4"}));
    buch.setzeTabelle({{k, 5, liesZug(start, "e2e4")}, {k2, 9, kodiere(52, 20, ArtBauer) ^ NormalXor ^ NormalXor}},
                      "handgemacht");
    Zug ponder = 1;
    ASSERT_TRUE(buch.waehleZug("handgemacht", start, z, &ponder));
    EXPECT_EQ(text(start, z), "e2e4");
    EXPECT_EQ(ponder, 0u);
    (void)StartFen;
}

}  // namespace

// ---- the shipped book ------------------------------------------------------

namespace {

// Replays every move of a book file on its own, independent of the loader
// (which skips what is not legal): counts moves and illegal ones.
void pruefeBuchdatei(const std::string& text, int& zuege, int& illegal) {
    std::istringstream ein(text);
    std::vector<Stellung_t> stapel{nach({})};
    for (std::string wort; ein >> wort;) {
        if (wort[0] == '*') {
            stapel.pop_back();
            if (stapel.empty())
                return;
            continue;
        }
        std::string gewicht;
        ein >> gewicht;
        Stellung_t s = stapel.back();
        Knoteninfo_t k, kind;
        berechneKnoteninfo(s, k);
        const Zug z = liesZug(s, wort.c_str());
        ++zuege;
        Ruecknahme_t r;
        if (!istLegal(s, k, z) || !macheZug(s, k, kind, z, r))
            ++illegal;
        stapel.push_back(s);
    }
}

TEST(GeliefertesBuch, LaedtUndHaeltNurLegaleZuege) {
    // The repository root, found from the data folder: tests run in any folder.
    const std::string datei = std::string(DATA_DIR) + "/../Brindlex.opn";
    std::ifstream ein(datei, std::ios::binary);
    ASSERT_TRUE(ein) << datei;
    std::stringstream text;
    text << ein.rdbuf();
    int zuege = 0, illegal = 0;
    pruefeBuchdatei(text.str(), zuege, illegal);
    EXPECT_GT(zuege, 100);
    EXPECT_EQ(illegal, 0);
    Buch_t buch;
    EXPECT_GT(buch.entropie(datei.c_str()), 8.0);
    // The choice is random: over many probes some root move has a book
    // reply, and every ponder move handed out is legal after its move.
    int mitPonder = 0;
    for (int i = 0; i < 200; ++i) {
        Zug z = 0, ponder = 0;
        Stellung_t s = nach({});
        ASSERT_TRUE(buch.waehleZug(datei.c_str(), s, z, &ponder));
        if (!ponder)
            continue;
        ++mitPonder;
        Knoteninfo_t k, kind;
        berechneKnoteninfo(s, k);
        Ruecknahme_t r;
        ASSERT_TRUE(macheZug(s, k, kind, z, r));
        EXPECT_TRUE(istLegal(s, kind, ponder));
    }
    EXPECT_GT(mitPonder, 0);
}

// Shares of the plays, by weight, of the book moves of the position after
// `zuege`, read from the table (no random choice).
std::map<std::string, double> anteile(const Buch_t& buch, const std::vector<const char*>& zuege) {
    const Stellung_t s = nach(zuege);
    const std::uint64_t schluessel = normalSchluessel(s);
    std::map<std::string, double> anteil;
    double summe = 0;
    for (const Bucheintrag_t& e : buch.tabelle()) {
        if (e.schluessel != schluessel)
            continue;
        anteil[text(s, s.amZug == Weiss ? e.zug : e.zug ^ NormalXor)] += e.gewicht;
        summe += e.gewicht;
    }
    for (auto& [zug, a] : anteil)
        a /= summe;
    return anteil;
}

// The shipped book plays main lines: White opens with 1.e4, 1.d4, 1.c4 or
// 1.Nf3 in at least 80 % of its games, none of them in more than half, and
// Black answers 1.e4 and 1.d4 with replies masters play: a reply seen in
// fewer than 1 % of the master games of data/games gets at most 10 % of the
// plays. The replies at 1 % or more, counted once from those games
// (scripts/book-candidates.py prints the shares): after 1.e4 e5 38 %,
// c5 37 %, e6 11 %, c6 7.6 %, d6 2.0 %, Nf6 1.3 %, g6 1.2 %; after 1.d4
// Nf6 65 %, d5 28 %, e6 3.1 %, f5 1.5 %, d6 1.2 %.
TEST(GeliefertesBuch, SpieltHauptlinien) {
    Buch_t buch;
    buch.setzeDateiname((std::string(DATA_DIR) + "/../Brindlex.opn").c_str());
    ASSERT_TRUE(buch.lade());

    const std::map<std::string, double> wurzel = anteile(buch, {});
    ASSERT_FALSE(wurzel.empty());
    double haupt = 0;
    for (const auto& [zug, a] : wurzel) {
        EXPECT_LE(a, 0.5) << zug;
        if (zug == "e2e4" || zug == "d2d4" || zug == "c2c4" || zug == "g1f3")
            haupt += a;
    }
    EXPECT_GE(haupt, 0.8);

    const struct {
        const char* zug;
        std::vector<std::string> ueblich;  // replies of 1 % of the master games or more
    } antworten[] = {
        {"e2e4", {"e7e5", "c7c5", "e7e6", "c7c6", "d7d6", "g8f6", "g7g6"}},
        {"d2d4", {"g8f6", "d7d5", "e7e6", "f7f5", "d7d6"}},
    };
    for (const auto& a : antworten) {
        const std::map<std::string, double> nachZug = anteile(buch, {a.zug});
        EXPECT_FALSE(nachZug.empty()) << a.zug;
        for (const auto& [zug, anteil] : nachZug)
            if (std::find(a.ueblich.begin(), a.ueblich.end(), zug) == a.ueblich.end()) {
                EXPECT_LE(anteil, 0.1) << a.zug << " " << zug;
            }
    }
}

}  // namespace
