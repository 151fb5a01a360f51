// The best-move list: one output line per input line with a legal move or
// "(not found)", input order below the window, every line once above it, the
// exit status. In process the searches stop after a few hundred nodes; one
// run of the real executable keeps the one-second searches.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "board/notation.h"
#include "board/partie.h"
#include "tests/engine_prozess.h"
#include "tests/tools/tools_hilfe.h"
#include "tools/csvn.h"

namespace {

constexpr CsvnSuche_t KleineSuche{0, 300};

const char* const Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
const char* const Matt = "7k/6Q1/6K1/8/8/8/8/8 b - -";
const char* const Patt = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
const char* const MattInEins = "6k1/5ppp/8/8/8/8/8/R5K1 w - -";

// The move text of an output line is a legal move of its position.
bool legalerZug(const std::string& fen, const std::string& zug) {
    Partie_t p;
    Knoteninfo_t k;
    if (!setzePartie(p, k, fen.c_str()))
        return false;
    const Zug z = liesZug(p.stellung, zug.c_str());
    char wieder[8];
    return z && istLegal(p.stellung, k, z) && zug == schreibeZug(p.stellung, z, wieder);
}

std::string laengerAls(const std::string& anfang, std::size_t laenge, char fuell) {
    std::string s = anfang;
    s.resize(laenge, fuell);
    return s;
}

TEST(Csvn, ZeilenInEingabeReihenfolge) {
    Kratzer_t k("csvn_reihe");
    const std::string langeFen = laengerAls(std::string(Start) + " ", 120, 'x');  // cut to 92
    const std::string riesig = laengerAls("", 700, 'y');                       // past the 499 read
    struct Fall_t {
        std::string zeile;   // as written to the input
        std::string text;    // as repeated in the output
        const char* zug;     // expected move, "" any legal one
    } const faelle[] = {
        {Start, Start, ""},
        {std::string(Kiwipete) + " \t \r", Kiwipete, ""},
        {Matt, Matt, "(not found)"},
        {Patt, Patt, "(not found)"},
        {MattInEins, MattInEins, "a1a8"},
        {"8/8/8/8/8/8/8/8 w - -", "8/8/8/8/8/8/8/8 w - -", "(not found)"},  // no kings: not searched
        {"kein FEN", "kein FEN", "(not found)"},
        {"", "", "(not found)"},
        {langeFen, langeFen.substr(0, CsvnStellungMax), ""},
        {riesig, riesig.substr(0, CsvnStellungMax), "(not found)"},
        {Start, Start, ""},
    };
    std::string eingabe;
    for (const Fall_t& f : faelle)
        eingabe += f.zeile + "\n";
    // A NUL byte ends the text of its line, not the line.
    eingabe += std::string(MattInEins) + std::string(1, '\0') + "Rest\n" + Start;
    k.schreibe("ein.txt", eingabe);
    ASSERT_EQ(csvnLauf(k.pfad("ein.txt").c_str(), k.pfad("aus.txt").c_str(), KleineSuche), 0);
    std::vector<std::string> zeilen = zeilenVon(k.lies("aus.txt"));
    ASSERT_EQ(zeilen.size(), std::size(faelle) + 2);
    EXPECT_EQ(zeilen[std::size(faelle)], std::string(MattInEins) + " bm a1a8");
    EXPECT_EQ(zeilen[std::size(faelle) + 1].rfind(std::string(Start) + " bm ", 0), 0u);
    zeilen.resize(std::size(faelle));
    for (std::size_t i = 0; i < zeilen.size(); ++i) {
        const Fall_t& f = faelle[i];
        const std::string praefix = f.text + " bm ";
        ASSERT_EQ(zeilen[i].rfind(praefix, 0), 0u) << i << ": " << zeilen[i];
        const std::string zug = zeilen[i].substr(praefix.size());
        if (*f.zug)
            EXPECT_EQ(zug, f.zug) << zeilen[i];
        else
            EXPECT_TRUE(legalerZug(f.text, zug)) << zeilen[i];
    }

    // An empty input gives an empty output.
    k.schreibe("leer.txt", "");
    ASSERT_EQ(csvnLauf(k.pfad("leer.txt").c_str(), k.pfad("aus.txt").c_str(), KleineSuche), 0);
    EXPECT_EQ(k.lies("aus.txt"), "");
}

TEST(Csvn, VieleZeilenStrengInReihenfolge) {
    // Every line comes out once, with its own result, in input order, however
    // the fifteen searches finish. Most lines need no search.
    Kratzer_t k("csvn_viele");
    const int n = 260;
    std::string eingabe, erwartet;
    for (int i = 0; i < n; ++i) {
        const std::string zeile = i % 20 == 0 ? std::string(MattInEins) : "zeile " + std::to_string(i);
        eingabe += zeile + "\n";
        erwartet += zeile + (i % 20 == 0 ? " bm a1a8\n" : " bm (not found)\n");
    }
    k.schreibe("ein.txt", eingabe);
    ASSERT_EQ(csvnLauf(k.pfad("ein.txt").c_str(), k.pfad("aus.txt").c_str(), KleineSuche), 0);
    EXPECT_EQ(k.lies("aus.txt"), erwartet);
}

TEST(Csvn, DateiFehler) {
    Kratzer_t k("csvn_fehler");
    k.schreibe("ein.txt", std::string(Matt) + "\n");
    struct Fall_t {
        std::string ein, aus;
    } const faelle[] = {
        {k.pfad("fehlt.txt"), k.pfad("aus.txt")},
        {k.pfad("ein.txt"), k.pfad("kein/ordner/aus.txt")},
        {k.pfad("ein.txt"), k.pfad("./ein.txt")},  // would empty the input
        {k.pfad("."), k.pfad("aus.txt")},          // a folder reads as an error
    };
    // A good old output stays as it was whatever fails.
    k.schreibe("aus.txt", "alt bm e2e4\n");
    for (const Fall_t& f : faelle) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(csvnLauf(f.ein.c_str(), f.aus.c_str(), KleineSuche), 1) << f.ein << " " << f.aus;
        EXPECT_NE(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(k.lies("aus.txt"), "alt bm e2e4\n") << f.ein;
    }
    EXPECT_EQ(k.lies("ein.txt"), std::string(Matt) + "\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(k.pfad(".")), {}), 2);
}

TEST(Csvn, Programm) {
    // The real mode: one-second searches on fifteen workers, exit status 0.
    Kratzer_t k("csvn_programm");
    k.schreibe("ein.txt", std::string(MattInEins) + "\n" + Patt + "\nkein FEN\n");
    EngineProzess_t e(ENGINE_PATH, {"--CSVN", k.pfad("ein.txt"), k.pfad("aus.txt")});
    e.schliesseEingabe();
    EXPECT_EQ(e.warteAufEnde(60000), 0);
    EXPECT_EQ(e.fehlerAusgabe(), "");
    EXPECT_EQ(k.lies("aus.txt"), std::string(MattInEins) + " bm a1a8\n" + Patt + " bm (not found)\n" +
                                     "kein FEN bm (not found)\n");

    EngineProzess_t f(ENGINE_PATH, {"--CSVN", k.pfad("fehlt.txt"), k.pfad("aus.txt")});
    f.schliesseEingabe();
    EXPECT_EQ(f.warteAufEnde(60000), 1);
}

}  // namespace
