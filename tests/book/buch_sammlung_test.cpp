// The book builder: admission of games (length, repetition cut, signature),
// the lock, ratings and weights of "write", the memory file round trip and
// its hostile variants, "addpos", "makepos" and the "book" command line.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/notation.h"
#include "board/partie.h"
#include "board/zufall.h"
#include "book/buch.h"
#include "book/buch_sammlung.h"
#include "search/schnittstelle/ausgabe.h"
#include "search/suche_zufall.h"
#include "tests/book/buch_hilfe.h"
#include "tests/engine_prozess.h"

namespace {

Stellung_t grund() {
    Stellung_t s;
    setzeGrundstellung(s);
    return s;
}

Stellung_t spiele(Stellung_t s, const std::vector<Zug>& zuege) {
    for (const Zug z : zuege) {
        Knoteninfo_t k, kind;
        berechneKnoteninfo(s, k);
        Ruecknahme_t r;
        EXPECT_TRUE(macheZug(s, k, kind, z, r));
    }
    return s;
}

std::vector<Zug> legaleZuege(const Stellung_t& s) {
    Knoteninfo_t k;
    berechneKnoteninfo(s, k);
    Zug liste[MaxZuege];
    std::vector<Zug> legal;
    for (Zug* z = liste, *ende = erzeugeAlleZuege(s, k, liste); z != ende; ++z)
        if (istLegal(s, k, *z))
            legal.push_back(*z);
    return legal;
}

// A random legal game of `plies` moves from `start` in which no position
// repeats the one four plies before (so the builder counts every move).
std::vector<Zug> zufallsPartie(const Stellung_t& start, int plies, std::uint32_t seed) {
    Zufall_t zufall(seed);
    std::vector<Zug> zuege;
    std::vector<std::uint64_t> schluessel{berechneSchluessel(start)};
    Stellung_t s = start;
    while (int(zuege.size()) < plies) {
        std::vector<Zug> legal = legaleZuege(s);
        bool weiter = false;
        while (!legal.empty() && !weiter) {
            const std::size_t i = zufall.bereich(0, std::uint32_t(legal.size() - 1));
            const Stellung_t danach = spiele(s, {legal[i]});
            const std::uint64_t k = berechneSchluessel(danach);
            if (schluessel.size() >= 4 && schluessel[schluessel.size() - 4] == k) {
                legal.erase(legal.begin() + long(i));
                continue;
            }
            zuege.push_back(legal[i]);
            schluessel.push_back(k);
            s = danach;
            weiter = true;
        }
        if (!weiter)
            break;
    }
    return zuege;
}

double summeGewichte(const BuchSammlung_t& b) {
    double w = 0;
    for (const auto& [k, e] : b.statistik)
        w += e.summeW;
    return w;
}

TEST(BuchSammlung, PartienLaengeUndWiederholung) {
    const Stellung_t start = grund();
    std::vector<Zug> lang = zufallsPartie(start, 60, 11);
    ASSERT_EQ(lang.size(), 60u);
    BuchSammlung_t b;
    EXPECT_FALSE(b.fuegePartieHinzu(std::vector<Zug>(lang.begin(), lang.begin() + 32), start, 1, 1));
    EXPECT_TRUE(b.statistik.empty());
    EXPECT_TRUE(b.fuegePartieHinzu(std::vector<Zug>(lang.begin(), lang.begin() + 33), start, 1, 1));
    EXPECT_DOUBLE_EQ(summeGewichte(b), 33);
    // Only the first 54 moves of a long game enter the statistics.
    BuchSammlung_t c;
    EXPECT_TRUE(c.fuegePartieHinzu(lang, start, 1, 0.5));
    EXPECT_DOUBLE_EQ(summeGewichte(c), 54 * 0.5);

    // Knights out and back and out again: the position after the fifth ply
    // repeats the one after the first, so only three moves count.
    std::vector<Zug> kreis;
    Stellung_t s = start;
    for (const char* t : {"b1c3", "b8c6", "c3b1", "c6b8", "b1c3"}) {
        kreis.push_back(liesZug(s, t));
        s = spiele(s, {kreis.back()});
    }
    const std::vector<Zug> rest = zufallsPartie(s, 40, 5);
    kreis.insert(kreis.end(), rest.begin(), rest.end());
    ASSERT_EQ(kreis.size(), 45u);
    EXPECT_FALSE(c.fuegePartieHinzu(kreis, start, 1, 1));
    EXPECT_DOUBLE_EQ(summeGewichte(c), 54 * 0.5);
}

TEST(BuchSammlung, SignaturUndSperre) {
    const Stellung_t start = grund();
    const std::vector<Zug> a = zufallsPartie(start, 40, 21);
    BuchSammlung_t b;
    EXPECT_TRUE(b.fuegePartieHinzu(a, start, 0.5, 1));
    const std::size_t eintraege = b.statistik.size();
    EXPECT_FALSE(b.fuegePartieHinzu(a, start, 0.5, 1));
    EXPECT_EQ(b.statistik.size(), eintraege);
    EXPECT_DOUBLE_EQ(summeGewichte(b), 40);

    // Locked: a game sharing the first ten moves adds to those, nothing new.
    std::vector<Zug> c(a.begin(), a.begin() + 10);
    const std::vector<Zug> rest = zufallsPartie(spiele(start, c), 30, 99);
    c.insert(c.end(), rest.begin(), rest.end());
    b.gesperrt = 1;
    EXPECT_TRUE(b.fuegePartieHinzu(c, start, 0.5, 1));
    EXPECT_EQ(b.statistik.size(), eintraege);
    EXPECT_DOUBLE_EQ(summeGewichte(b), 40 + 10);
    b.gesperrt = 0;
    const std::vector<Zug> d = zufallsPartie(start, 40, 77);
    EXPECT_TRUE(b.fuegePartieHinzu(d, start, 0.5, 1));
    EXPECT_GT(b.statistik.size(), eintraege);
}

// Statistics for moves of the start position.
void setze(BuchSammlung_t& b, const char* zug, double summeW, double mittel) {
    const Stellung_t s = grund();
    Zugstatistik_t e;
    e.summeW = summeW;
    e.summeWx = summeW * mittel;
    e.summeWxx = summeW * mittel * mittel;
    e.zug = liesZug(s, zug);
    b.addiere(berechneSchluessel(s), e);
}

const Zugstatistik_t& statistik(const BuchSammlung_t& b, const char* zug) {
    const Stellung_t s = grund();
    const auto [anfang, ende] = b.statistik.equal_range(berechneSchluessel(s));
    for (auto it = anfang; it != ende; ++it)
        if (gleicherZug(it->second.zug, liesZug(s, zug)))
            return it->second;
    static const Zugstatistik_t leer;
    ADD_FAILURE() << "no statistics for " << zug;
    return leer;
}

TEST(BuchSammlung, BewertungsBeispiele) {
    BuchSammlung_t b;
    setze(b, "e2e4", 3, 0.2);
    setze(b, "d2d4", 1, 1);
    TempDatei_t datei("bewertung.opn", "", false);
    ASSERT_TRUE(b.schreibeBuch(datei.c(), 0, 25));
    EXPECT_NEAR(statistik(b, "e2e4").bewertung, 5 * std::log(3.0) - 400 * std::log10(1 / 0.6 - 1), 1e-3);
    EXPECT_NEAR(statistik(b, "e2e4").bewertung, 75.9, 0.05);
    EXPECT_FLOAT_EQ(statistik(b, "d2d4").bewertung, 400);
}


// The surprise a game enters with, seen in White's first move: at value
// 1000 its sum of weight times result is the surprise itself. A missing
// rating on either side makes the game one between equals (surprise within
// [-1, 1]); rated players keep the expected score of their difference, so
// an upset may go beyond.
TEST(BuchSammlung, UeberraschungAusWertungen) {
    const std::string zuege =
        "1. e4 e6 2. d4 d5 3. exd5 exd5 4. Nf3 Nf6 5. Bd3 Bg4 6. O-O Be7 7. Re1 O-O 8. Bg5 Nbd7 "
        "9. Nbd2 Re8 10. c3 c5 11. Qb1 c4 12. Bf5 Bh5 13. Bf4 Nf8 14. Ne5 Ng6 15. Nxg6 Bxg6 "
        "16. Bxg6 fxg6 17. Qc2 Bd6 ";
    const double erwartet2600Gegen2400 = 1 / (1 + std::pow(10.0, -200.0 / 400));
    const struct {
        const char* tags;
        const char* ergebnis;
        double ueberraschung;  // NaN: the game is left out
    } faelle[] = {
        {"[WhiteElo \"2700\"]\n", "0-1", -1},
        {"[BlackElo \"2700\"]\n", "1-0", 1},
        {"[WhiteElo \"?\"]\n[BlackElo \"2500\"]\n", "1/2-1/2", 0},
        {"[WhiteElo \"2500\"]\n[BlackElo \"\"]\n", "1/2-1/2", 0},
        {"", "0-1", -1},
        {"[WhiteElo \"2600\"]\n[BlackElo \"2400\"]\n", "1-0", 1 - (2 * erwartet2600Gegen2400 - 1)},
        {"[WhiteElo \"2600\"]\n[BlackElo \"2400\"]\n", "0-1", -1 - (2 * erwartet2600Gegen2400 - 1)},
        {"[WhiteElo \"2900\"]\n[BlackElo \"2400\"]\n", "1-0", std::nan("")},  // the expected win of the far stronger
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(f.tags) + f.ergebnis);
        TempDatei_t pgn("ueberraschung.pgn", std::string("[White \"A\"]\n[Black \"B\"]\n[Result \"") + f.ergebnis +
                                                 "\"]\n" + f.tags + "\n" + zuege + f.ergebnis + "\n");
        BuchSammlung_t b;
        ASSERT_TRUE(b.fuegePgnHinzu(pgn.c(), 1000, false));
        if (std::isnan(f.ueberraschung)) {
            EXPECT_TRUE(b.statistik.empty());
            continue;
        }
        const Zugstatistik_t& e4 = statistik(b, "e2e4");
        ASSERT_DOUBLE_EQ(e4.summeW, 1);
        EXPECT_NEAR(e4.summeWx, f.ueberraschung, 1e-12);
    }
}
// The weights the book file gives the start position's moves.
std::string gewichte(const std::string& datei) {
    std::istringstream ein(datei);
    std::string text, wort;
    for (std::string zug; ein >> zug;) {
        if (zug == "*")
            continue;
        std::string gewicht;
        ein >> gewicht;
        text += zug + " " + gewicht + ",";
    }
    return text;
}

TEST(BuchSammlung, BreiteUndSchwelle) {
    BuchSammlung_t b;
    // Mean 0 everywhere: the ratings are 5 ln W, 12.5 and 25 and 30 apart.
    setze(b, "e2e4", 100, 0);
    setze(b, "d2d4", 100 * std::exp(-2.5), 0);
    setze(b, "c2c4", 100 * std::exp(-5.0), 0);
    setze(b, "g1f3", 100 * std::exp(-6.0), 0);
    BuchSammlung_t kopie = b;
    TempDatei_t datei("breite.opn", "", false);
    ASSERT_TRUE(b.schreibeBuch(datei.c(), 0, 25));
    EXPECT_EQ(gewichte(datei.lies()), "e2e4 99,d2d4 49,c2c4 0,g1f3 0,-1 ,");
    EXPECT_EQ(datei.lies(), "  e2e4 99  *\n  d2d4 49  *\n  c2c4  0  *\n  g1f3  0  * * -1\n");

    // Threshold 3000: moves with a weight below 3.0 (c2c4 0.67, g1f3 0.25)
    // are left out.
    BuchSammlung_t c = kopie;
    ASSERT_TRUE(c.schreibeBuch(datei.c(), 3000, 25));
    EXPECT_EQ(datei.lies(), "  e2e4 99  *\n  d2d4 49  * * -1\n");

    // Width 0 or less writes as width 1: no division by zero, no NaN.
    for (const int breite : {0, -5}) {
        BuchSammlung_t d = kopie;
        ASSERT_TRUE(d.schreibeBuch(datei.c(), 0, breite));
        EXPECT_EQ(datei.lies(), "  e2e4 99  *\n  d2d4  0  *\n  c2c4  0  *\n  g1f3  0  * * -1\n");
        EXPECT_GE(d.minKindBreite, 0.5);
    }
}

// The first `anzahl` games of a shared file as a file of their own.
std::string erstePartien(const char* name, int anzahl) {
    std::ifstream ein(std::string(DATA_DIR) + "/games/" + name, std::ios::binary);
    std::stringstream s;
    s << ein.rdbuf();
    const std::string alles = s.str();
    std::size_t pos = 0;
    for (int i = 0; i <= anzahl && pos != std::string::npos; ++i)
        pos = alles.find("[Event ", pos + 1);
    return alles.substr(0, pos);
}

bool gleich(const BuchSammlung_t& a, const BuchSammlung_t& b) {
    if (a.gesperrt != b.gesperrt || a.gewichtSchwelle != b.gewichtSchwelle || a.minKindBreite != b.minKindBreite ||
        a.signaturen != b.signaturen || a.statistik.size() != b.statistik.size())
        return false;
    for (auto x = a.statistik.begin(), y = b.statistik.begin(); x != a.statistik.end(); ++x, ++y)
        if (x->first != y->first || std::memcmp(&x->second, &y->second, offsetof(Zugstatistik_t, besucht) + 1) != 0)
            return false;
    return true;
}

TEST(BuchSammlung, SpeicherRundreise) {
    TempDatei_t pgn("rund.pgn", erstePartien("masters-elite-1950-2025-400.pgn", 300));
    BuchSammlung_t a;
    ASSERT_TRUE(a.fuegePgnHinzu(pgn.c(), 1000, false));
    ASSERT_GT(a.statistik.size(), 1000u);
    a.gesperrt = 1;
    // Adding the same file again adds no game twice.
    BuchSammlung_t nochmal = a;
    ASSERT_TRUE(nochmal.fuegePgnHinzu(pgn.c(), 1000, false));
    EXPECT_TRUE(gleich(a, nochmal));

    TempDatei_t mem("rund.mem", "", false);
    ASSERT_TRUE(a.schreibeSpeicher(mem.c()));
    BuchSammlung_t b;
    b.addiere(1, Zugstatistik_t{});  // replaced by the file's contents
    ASSERT_TRUE(b.liesSpeicher(mem.c()));
    EXPECT_TRUE(gleich(a, b));

    TempDatei_t buchA("rund_a.opn", "", false), buchB("rund_b.opn", "", false);
    ASSERT_TRUE(a.schreibeBuch(buchA.c(), 3000, 25));
    ASSERT_TRUE(b.schreibeBuch(buchB.c(), 3000, 25));
    EXPECT_EQ(buchA.lies(), buchB.lies());
    EXPECT_GT(buchA.lies().size(), 100u);
    Buch_t buch;
    buch.setzeDateiname(buchA.c());
    EXPECT_TRUE(buch.lade());
}

std::string bytes(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }

TEST(BuchSammlung, KaputteSpeicherdateien) {
    const std::string kopf = std::string(1, '\0') + bytes("\0\0\0\0\0\0\xf0?", 8) + bytes("\0\0\0\0\0\0\xf0?", 8);
    const auto zahl = [](std::uint64_t n) { return bytes(&n, 8); };
    const std::string satz(SpeicherSatzGroesse, '\x01');
    struct Fall_t { const char* name; std::string inhalt; const char* meldung; };
    const Fall_t faelle[] = {
        {"empty", "", "shorter than its header"},
        {"header cut", kopf.substr(0, 10), "shorter than its header"},
        {"absurd signature count", kopf + zahl(std::uint64_t(1) << 61) + zahl(0), "signature count larger"},
        {"absurd statistics count", kopf + zahl(1) + zahl(5) + zahl(~std::uint64_t(0)), "statistics count larger"},
        {"statistics count missing", kopf + zahl(1) + zahl(5), "statistics count missing"},
        {"one record short", kopf + zahl(0) + zahl(2) + satz, "statistics count larger"},
        {"last record cut", kopf + zahl(0) + zahl(1) + satz.substr(0, 55), "statistics count larger"},
    };
    for (const Fall_t& f : faelle) {
        SCOPED_TRACE(f.name);
        TempDatei_t datei("kaputt.mem", f.inhalt);
        BuchSammlung_t b;
        b.addiere(7, Zugstatistik_t{});
        b.signaturen.insert(3);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(b.liesSpeicher(datei.c()));
        const std::string meldung = testing::internal::GetCapturedStderr();
        EXPECT_NE(meldung.find("info string book readmem: file " + datei.pfad() + ": " + f.meldung), std::string::npos)
            << meldung;
        // The collection there was stays.
        EXPECT_EQ(b.statistik.size(), 1u);
        EXPECT_EQ(b.signaturen.size(), 1u);
    }
    // A well-formed file with one record of each.
    TempDatei_t gut("gut.mem", kopf + zahl(1) + zahl(5) + zahl(1) + satz);
    BuchSammlung_t b;
    ASSERT_TRUE(b.liesSpeicher(gut.c()));
    EXPECT_EQ(b.statistik.size(), 1u);
    EXPECT_EQ(b.signaturen.size(), 1u);
}

TEST(BuchSammlung, StellungenHinzufuegen) {
    // Both lines: the side to move (who makes the move) stands better.
    TempDatei_t datei("addpos.txt",
                      "e2e4 500 rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -\n"
                      "e7e5 500 rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -\n"
                      "garbage\n"
                      "e2e5 100 rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -\n"
                      "e2e4 100 not a fen\n" +
                          std::string(5000, 'x') + "\n");
    BuchSammlung_t b;
    ASSERT_TRUE(b.fuegeStellungenHinzu(datei.c(), 2000));
    ASSERT_EQ(b.statistik.size(), 2u);
    const double v = 2 / (1 + std::pow(10.0, 500 * 110.0 / 1000 / -400)) - 1;
    for (const auto& [k, e] : b.statistik) {
        EXPECT_DOUBLE_EQ(e.summeW, 2.0);
        EXPECT_DOUBLE_EQ(e.summeWx, v * 2);  // positive for Black's move too
        EXPECT_EQ(e.zug, liesZug(grund(), "e2e4"));
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(b.fuegeStellungenHinzu("/nonexistent/x.txt", 1000));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Fehler beim \xD6" "ffnen der Datei /nonexistent/x.txt\n");
}

TEST(BuchSammlung, StellungenSuchen) {
    TempDatei_t ein("makepos_ein.txt",
                    "0.5 rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -\n"
                    "0.0001 rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -\n"
                    "0.3 7k/5Q2/6K1/8/8/8/8/8 b - -\n"
                    "0.2 4k3/8/8/8/8/8/8/4K3 w - -\n"
                    "0.2 rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -\n");
    TempDatei_t aus("makepos_aus.txt", "", false);
    SucheZufall_t sucher(false);
    ASSERT_TRUE(sucheStellungen(sucher, ein.c(), aus.c(), 1000, 1));
    std::istringstream zeilen(aus.lies());
    std::vector<std::string> fens;
    for (std::string zeile; std::getline(zeilen, zeile);) {
        std::istringstream w(zeile);
        std::string zug;
        int score;
        w >> zug >> score;
        std::string fen;
        std::getline(w, fen);
        Partie_t p;
        Knoteninfo_t k;
        ASSERT_TRUE(setzePartie(p, k, fen.c_str())) << zeile;
        EXPECT_TRUE(istLegal(p.stellung, k, liesZug(p.stellung, zug.c_str()))) << zeile;
        fens.push_back(fen);
    }
    // Stalemate, bare kings and the improbable line are skipped.
    EXPECT_EQ(fens, (std::vector<std::string>{" rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -",
                                              " rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -"}));
    // Output onto the input would truncate it before it is read.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(sucheStellungen(sucher, ein.c(), ein.c(), 1000, 1));
    (void)testing::internal::GetCapturedStderr();
    EXPECT_NE(ein.lies().find("0.5 rnbqkbnr"), std::string::npos);
}

// Keeps the written lines.
class ZeilenAusgabe_t : public TestAusgabe_t {
public:
    void schreibeZeile(const char* text) override { zeilen.emplace_back(text); }
    std::vector<std::string> zeilen;
};

TEST(BuchBefehl, UnterbefehleUndDateinamen) {
    ZeilenAusgabe_t ausgabe;
    std::atomic<bool> stop{false};
    std::unique_ptr<BuchSammlung_t> sammlung;
    const auto befehl = [&](const std::string& zeile) { buchBefehl(zeile.c_str(), sammlung, ausgabe, stop); };

    // A file name holding "lock" and "delete" is a file name.
    TempDatei_t pgn("lock delete.pgn", erstePartien("masters-classic-champions-400.pgn", 40));
    befehl("book add " + pgn.pfad() + " value 2000");
    ASSERT_TRUE(sammlung);
    EXPECT_FALSE(sammlung->gesperrt);
    EXPECT_FALSE(sammlung->statistik.empty());
    const double gewicht = summeGewichte(*sammlung);
    EXPECT_DOUBLE_EQ(std::fmod(gewicht, 2.0), 0.0);
    befehl("book lock");
    EXPECT_TRUE(sammlung->gesperrt);
    befehl("book unlock");
    EXPECT_FALSE(sammlung->gesperrt);

    // A book file that cannot be written keeps the collection.
    testing::internal::CaptureStderr();
    befehl("book write /nonexistent/dir/x.opn threshold 1000 width 25");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "info string error writing /nonexistent/dir/x.opn: No such file or directory\n");
    ASSERT_TRUE(sammlung);
    // Writing that fails after the file opened (a full disk) is reported too.
    for (const char* zeile : {"book write /dev/full threshold 1000 width 25", "book writemem /dev/full"}) {
        testing::internal::CaptureStderr();
        befehl(zeile);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "info string error writing /dev/full: No space left on device\n")
            << zeile;
        ASSERT_TRUE(sammlung);
        EXPECT_DOUBLE_EQ(summeGewichte(*sammlung), gewicht);
    }
    // A folder is no game or position file: reported, nothing added.
    testing::internal::CaptureStderr();
    befehl("book add " + std::string(TEST_BUILD_DIR));
    befehl("book addpos " + std::string(TEST_BUILD_DIR) + " value 500");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "info string PGN-Parser: file " TEST_BUILD_DIR " line 1 char 0: Cannot open file: it is a folder\n"
              "info string book addpos: not a file but a folder: " TEST_BUILD_DIR "\n");
    ASSERT_TRUE(sammlung);
    EXPECT_DOUBLE_EQ(summeGewichte(*sammlung), gewicht);

    TempDatei_t buch("befehl.opn", "", false);
    befehl("book write " + buch.pfad() + " threshold 1000 width 25");
    EXPECT_FALSE(sammlung);
    EXPECT_FALSE(buch.lies().empty());
    std::remove(buch.c());
    testing::internal::CaptureStderr();
    befehl("book write " + buch.pfad());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "info string book write: no collection (book add, addpos or readmem first)\n");
    EXPECT_EQ(buch.lies(), "");

    TempDatei_t beispiel("befehl_beispiel.opn", "e2e4 99 e7e5 99 g1f3 99 * * d7d5 40 * * d2d4 60 * * -1");
    befehl("book entropy " + beispiel.pfad() + "  ");
    // A missing or broken book is named as such, not measured as 0 bits.
    TempDatei_t kaputt("befehl_kaputt.opn", "e2e4 -1 * -1");
    testing::internal::CaptureStderr();
    befehl("book entropy /nonexistent.opn");
    befehl("book entropy " + kaputt.pfad());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "info string book entropy: cannot read /nonexistent.opn: No such file or directory\n"
              "info string book entropy: " + kaputt.pfad() + " is not a book file\n");
    // One line: every probability is 1, the sum is 0 (not "-0.00").
    TempDatei_t einzeilig("befehl_einzeilig.opn", "e2e4 99 * * -1");
    befehl("book entropy " + einzeilig.pfad());
    EXPECT_EQ(ausgabe.zeilen, (std::vector<std::string>{"info book entropy 2.44", "info book entropy 0.00"}));

    TempDatei_t stellungen("befehl_stellungen.txt", "", false);
    befehl("book positions " + beispiel.pfad() + " out " + stellungen.pfad());
    EXPECT_NE(stellungen.lies().find(" w KQkq -\n"), std::string::npos);
    // Not over the book itself.
    testing::internal::CaptureStderr();
    befehl("book positions " + beispiel.pfad() + " out " + beispiel.pfad());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is the book file"), std::string::npos);
    EXPECT_EQ(beispiel.lies(), "e2e4 99 e7e5 99 g1f3 99 * * d7d5 40 * * d2d4 60 * * -1");

    // Unreadable memory file: no collection made; absurd names do nothing.
    testing::internal::CaptureStderr();
    befehl("book readmem /nonexistent.mem");
    befehl("book add " + std::string(2000, 'x'));
    (void)testing::internal::GetCapturedStderr();
    EXPECT_FALSE(sammlung);
    befehl("book delete");
    EXPECT_FALSE(sammlung);
    befehl("book add " + std::string(2000, 'x'));
    EXPECT_FALSE(sammlung);
    befehl("book lock");
    testing::internal::CaptureStderr();
    befehl("book writeX " + buch.pfad());
    befehl("book");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "info string book: unknown sub-command \"writeX\"\ninfo string book: unknown sub-command \"\"\n");
    EXPECT_FALSE(sammlung);
}

// "quit" ends a "book add" of the full master collection at once, and the
// "book write" queued behind it does not run: the add reports that it
// stopped part way and the book file it was to write is untouched. The
// engine's end is awaited generously, to tell a hang from a loaded machine;
// the add alone runs for many seconds.
TEST(BuchBefehl, QuitWaehrendBookAdd) {
    TempDatei_t pgn("voll.pgn", "", false);
    ASSERT_EQ(std::system(("xz -dc " DATA_DIR "/games/masters-classic-champions.pgn.xz > '" + pgn.pfad() + "'").c_str()),
              0);
    TempDatei_t buch("quit.opn", "e2e4 99 * * -1\n");
    EngineProzess_t engine(ENGINE_PATH);
    ASSERT_TRUE(engine.gestartet());
    engine.sende("uci");
    ASSERT_TRUE(engine.warteAuf("uciok"));
    engine.sende("book add " + pgn.pfad());
    engine.sende("book write " + buch.pfad() + " threshold 1000 width 25");
    engine.sende("isready");  // answered only when both are done: never here
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    engine.sende("quit");
    EXPECT_EQ(engine.warteAufEnde(20000), 0);
    EXPECT_EQ(buch.lies(), "e2e4 99 * * -1\n");
    const std::string fehler = engine.fehlerAusgabe();
    EXPECT_NE(fehler.find("info string book add stopped after "), std::string::npos) << fehler;
    EXPECT_NE(fehler.find("info string book write: not run, stopped"), std::string::npos) << fehler;
}

// "stop" ends a "makepos" between two positions; the list it was to write
// is not written, and the old one stays.
TEST(BuchBefehl, StopBeendetMakepos) {
    std::string liste;
    for (int i = 0; i < 50; ++i)
        liste += "0.5 rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -\n";
    TempDatei_t ein("stop_liste.txt", liste);
    TempDatei_t aus("stop_aus.txt", "alt\n");
    EngineProzess_t engine(ENGINE_PATH);
    ASSERT_TRUE(engine.gestartet());
    engine.sende("uci");
    ASSERT_TRUE(engine.warteAuf("uciok"));
    engine.sende("book makepos " + ein.pfad() + " out " + aus.pfad() + " nodes 100000000 hash 1");
    engine.sende("isready");
    EXPECT_FALSE(engine.liesZeile(300).has_value());
    engine.sende("stop");
    EXPECT_EQ(engine.liesZeile(), "readyok");
    engine.sende("quit");
    EXPECT_EQ(engine.warteAufEnde(), 0);
    EXPECT_EQ(aus.lies(), "alt\n");
    const std::string fehler = engine.fehlerAusgabe();
    EXPECT_NE(fehler.find("info string book makepos stopped after 0 positions; " + aus.pfad() + " not written"),
              std::string::npos)
        << fehler;
}

// "readmem" of a missing file keeps the collection: the "write" after it
// writes the same book as without it.
TEST(BuchBefehl, ReadmemFehltBehaeltSammlung) {
    ZeilenAusgabe_t ausgabe;
    std::atomic<bool> stop{false};
    TempDatei_t pgn("readmem.pgn", erstePartien("masters-classic-champions-400.pgn", 100));
    std::string buecher[2];
    for (int mitReadmem = 0; mitReadmem < 2; ++mitReadmem) {
        std::unique_ptr<BuchSammlung_t> sammlung;
        const auto befehl = [&](const std::string& zeile) { buchBefehl(zeile.c_str(), sammlung, ausgabe, stop); };
        befehl("book add " + pgn.pfad());
        if (mitReadmem) {
            testing::internal::CaptureStderr();
            befehl("book readmem " + testOrdner() + "/tippfehler.mem");
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "info string book readmem: file " + testOrdner() +
                                                                  "/tippfehler.mem: No such file or directory\n");
        }
        TempDatei_t buch("readmem.opn", "", false);
        befehl("book write " + buch.pfad() + " threshold 2000 width 25");
        buecher[mitReadmem] = buch.lies();
    }
    EXPECT_GT(buecher[0].size(), 100u);
    EXPECT_EQ(buecher[1], buecher[0]);
}

// "value" is a whole number from 1 up: -5 would wrap to a huge weight. A
// book without a move is not written over a good one.
TEST(BuchBefehl, WertUndLeeresBuch) {
    ZeilenAusgabe_t ausgabe;
    std::atomic<bool> stop{false};
    std::unique_ptr<BuchSammlung_t> sammlung;
    const auto befehl = [&](const std::string& zeile) { buchBefehl(zeile.c_str(), sammlung, ausgabe, stop); };
    TempDatei_t pgn("wert.pgn", erstePartien("masters-classic-champions-400.pgn", 40));
    for (const char* wert : {"-5", "0", "x", "1e3", "4294967291", "1000001"}) {
        testing::internal::CaptureStderr();
        befehl("book add " + pgn.pfad() + " value " + wert);
        befehl(std::string("book addpos ") + pgn.pfad() + " value " + wert);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("info string book add: value must be a whole number from 1 to 1000000, not \"") + wert +
                      "\"\ninfo string book addpos: value must be a whole number from 1 to 1000000, not \"" + wert +
                      "\"\n");
        EXPECT_FALSE(sammlung) << wert;
    }
    befehl("book add " + pgn.pfad() + " value 1000000");
    ASSERT_TRUE(sammlung);
    TempDatei_t buch("leer.opn", "e2e4 99 * * -1\n");
    testing::internal::CaptureStderr();
    befehl("book write " + buch.pfad() + " threshold 999999999");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "info string book write: no move has the threshold weight of 1e+06 games; " + buch.pfad() +
                  " not written\n");
    EXPECT_EQ(buch.lies(), "e2e4 99 * * -1\n");
    EXPECT_TRUE(sammlung);
}

// The whole workflow through the real executable's pipes.
TEST(BuchBefehl, UeberDieEngine) {
    TempDatei_t pgn("engine.pgn", erstePartien("masters-elite-1950-2025-400.pgn", 200));
    TempDatei_t buch("engine.opn", "", false), mem("engine.mem", "", false), pos("engine_pos.txt", "", false);
    EngineProzess_t engine(ENGINE_PATH);
    ASSERT_TRUE(engine.gestartet());
    engine.sende("uci");
    ASSERT_TRUE(engine.warteAuf("uciok"));
    engine.sende("book add " + pgn.pfad());
    engine.sende("book writemem " + mem.pfad());
    engine.sende("book write " + buch.pfad() + " threshold 2000 width 50");
    engine.sende("book entropy " + buch.pfad());
    const auto zeile = engine.warteAuf("info book entropy");
    ASSERT_TRUE(zeile);
    Buch_t pruefung;
    EXPECT_NEAR(std::stod(zeile->substr(18)), pruefung.entropie(buch.c()), 0.005);
    EXPECT_FALSE(pruefung.tabelle().empty());
    engine.sende("book positions " + buch.pfad() + " out " + pos.pfad());
    engine.sende("isready");
    ASSERT_TRUE(engine.warteAuf("readyok"));
    engine.sende("quit");
    EXPECT_EQ(engine.warteAufEnde(), 0);
    EXPECT_GT(mem.lies().size(), 1000u);
    EXPECT_NE(pos.lies().find(" KQkq -"), std::string::npos);
}

}  // namespace

namespace {

// The search plays the book move with its ponder move and searches nothing.
TEST(BuchBefehl, EngineSpieltBuchzug) {
    TempDatei_t buch("spiel_engine.opn", "e2e4 10 c7c5 50 * e7e5 5 * * *");
    EngineProzess_t engine(ENGINE_PATH);
    ASSERT_TRUE(engine.gestartet());
    engine.sende("uci");
    ASSERT_TRUE(engine.warteAuf("uciok"));
    engine.sende("setoption name BookFile value " + buch.pfad());
    engine.sende("position startpos");
    engine.sende("go wtime 60000 btime 60000");
    std::vector<std::string> davor;
    const auto zug = engine.warteAuf("bestmove", &davor);
    ASSERT_TRUE(zug);
    EXPECT_EQ(*zug, "bestmove e2e4 ponder c7c5");
    for (const std::string& z : davor)
        EXPECT_EQ(z.find("info depth"), std::string::npos) << z;
    // Black to move after 1. e4: the stored replies as they stand.
    engine.sende("position startpos moves e2e4");
    engine.sende("go wtime 60000 btime 60000");
    const auto antwort = engine.warteAuf("bestmove");
    ASSERT_TRUE(antwort);
    EXPECT_TRUE(*antwort == "bestmove c7c5" || *antwort == "bestmove e7e5") << *antwort;
    engine.sende("quit");
    EXPECT_EQ(engine.warteAufEnde(), 0);
}

}  // namespace
