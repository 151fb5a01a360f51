// The engine executable under the XBoard protocol, driven over its pipes:
// whole games with and without pondering (every "move" must be legal in the
// test's own game record), analysis mode (in book positions too), bad
// input, and "quit" in every state that once could hang.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/notation.h"
#include "board/partie.h"
#include "board/zugmachen.h"
#include "tests/engine_prozess.h"

namespace {

// The test's own game record.
class Spiel_t {
public:
    explicit Spiel_t(const char* fen = nullptr) { EXPECT_TRUE(setzePartie(p_, k_[0], fen)); }

    // Plays the text if it names a legal move.
    bool spiele(const std::string& text) {
        const Zug gelesen = liesZug(p_.stellung, text.c_str());
        Zug liste[MaxZuege];
        Zug* ende = erzeugeAlleZuege(p_.stellung, k_[i_], liste);
        for (Zug* z = liste; z < ende; ++z)
            if (gleicherZug(*z, gelesen) && istLegal(p_.stellung, k_[i_], *z) &&
                partieZug(p_, *z, k_[i_], k_[1 - i_])) {
                i_ ^= 1;
                return true;
            }
        return false;
    }
    // Some legal move, picked by the ply count so games differ a little.
    std::string einZug(int wahl) const {
        Zug liste[MaxZuege];
        Zug* ende = erzeugeAlleZuege(p_.stellung, k_[i_], liste);
        std::vector<Zug> legal;
        for (Zug* z = liste; z < ende; ++z)
            if (istLegal(p_.stellung, k_[i_], *z))
                legal.push_back(*z);
        if (legal.empty())
            return "";
        char text[8];
        schreibeZug(p_.stellung, legal[std::size_t(wahl) % legal.size()], text);
        return text;
    }
    bool vorbei() const {
        int e = 0;
        return partieEnde(p_.stellung, k_[i_], e);
    }

private:
    Partie_t p_;
    Knoteninfo_t k_[2];
    int i_ = 0;
};

// A thinking line: "depth score time nodes tbhits<TAB> pv".
bool istDenkzeile(const std::string& z) {
    return !z.empty() && std::isdigit(static_cast<unsigned char>(z[0])) && z.find('\t') != std::string::npos;
}

void starte(EngineProzess_t& e) {
    ASSERT_TRUE(e.gestartet());
    e.sende("xboard");
    e.sende("protover 2");
    ASSERT_TRUE(e.warteAuf("feature done=1").has_value());
}

// Reads up to the engine's "move" line; a result line or "resign" first
// ends the game for the test (returned as is).
std::string warteAufZug(EngineProzess_t& e) {
    for (;;) {
        std::optional<std::string> z = e.liesZeile();
        if (!z)
            return "";
        if (z->rfind("move ", 0) == 0 || z->rfind("resign", 0) == 0 || z->rfind("1-0", 0) == 0 ||
            z->rfind("0-1", 0) == 0 || z->rfind("1/2-1/2", 0) == 0)
            return *z;
        EXPECT_EQ(z->rfind("Illegal", 0), std::string::npos) << *z;
        EXPECT_EQ(z->rfind("Error", 0), std::string::npos) << *z;
    }
}

void spielePartie(EngineProzess_t& e, bool engineWeiss, int zuege) {
    Spiel_t spiel;
    if (engineWeiss)
        e.sende("go");
    for (int i = 0; i < zuege; ++i) {
        if (engineWeiss || i > 0) {
            const std::string antwort = warteAufZug(e);
            ASSERT_EQ(antwort.rfind("move ", 0), 0u) << antwort;
            ASSERT_TRUE(spiel.spiele(antwort.substr(5))) << antwort;
        }
        if (spiel.vorbei())
            return;
        const std::string zug = spiel.einZug(i * 7 + 3);
        ASSERT_TRUE(spiel.spiele(zug));
        e.sende("usermove " + zug);
        if (spiel.vorbei())
            return;
    }
}

TEST(XboardPipe, GamesAtFixedDepthAndOnTheClockWithPondering) {
    EngineProzess_t e(ENGINE_PATH);
    starte(e);
    e.sende("new");
    e.sende("sd 3");
    spielePartie(e, false, 8);
    e.sende("new");
    e.sende("level 40 0:05 0");
    e.sende("hard");
    e.sende("post");
    spielePartie(e, true, 8);
    e.sende("new");
    e.sende("easy");
    e.sende("nopost");
    e.sende("level 0 0:03 0.1");
    e.sende("time 300");
    spielePartie(e, false, 6);
    e.sende("ping 17");
    EXPECT_TRUE(e.warteAuf("pong 17").has_value());
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(5000), 0);
}

TEST(XboardPipe, AnalysisThenGo) {
    EngineProzess_t e(ENGINE_PATH);
    starte(e);
    e.sende("new");
    e.sende("force");
    e.sende("post");
    e.sende("st 1");
    const char* const Fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    e.sende(std::string("setboard ") + Fen);
    e.sende("analyze");
    std::optional<std::string> z = e.liesZeile();
    ASSERT_TRUE(z.has_value());
    e.sende(".");
    EXPECT_TRUE(e.warteAuf("stat01:").has_value());
    e.sende("usermove d2d3");
    e.sende("hint");
    e.sende("exit");
    e.sende("analyze");
    e.sende("go");  // leaves analysis and plays Black's move
    const std::string antwort = warteAufZug(e);
    ASSERT_EQ(antwort.rfind("move ", 0), 0u) << antwort;
    Spiel_t spiel(Fen);
    ASSERT_TRUE(spiel.spiele("d2d3"));
    EXPECT_TRUE(spiel.spiele(antwort.substr(5))) << antwort;
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(5000), 0);
}

// Analysis searches in book positions too: with the book found through
// Brindlex.ini the engine plays its first move at once without thinking,
// but "analyze" in that position shows thinking lines.
TEST(XboardPipe, AnalysisInBookPositionsThinks) {
    const std::string ordner = testOrdner() + "/analyse_buch";
    std::filesystem::create_directories(ordner);
    std::ofstream(ordner + "/Brindlex.ini") << "setoption name BookFile value " DATA_DIR "/../Brindlex.opn\n";
    EngineProzess_t e(ENGINE_PATH, {}, ordner);
    starte(e);
    e.sende("new");
    e.sende("post");
    e.sende("go");
    std::vector<std::string> davor;
    ASSERT_TRUE(e.warteAuf("move ", &davor).has_value());
    for (const std::string& z : davor)
        ASSERT_FALSE(istDenkzeile(z)) << "the start position is not in the book: " << z;

    e.sende("new");
    e.sende("force");
    e.sende("post");
    e.sende("analyze");
    std::optional<std::string> z;
    while ((z = e.liesZeile()) && !istDenkzeile(*z))
        EXPECT_EQ(z->rfind("move", 0), std::string::npos) << *z;
    ASSERT_TRUE(z.has_value()) << "no thinking line in analysis";
    EXPECT_NE(z->find('\t'), std::string::npos) << *z;
    e.sende("exit");
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(5000), 0);
}

// "quit" ends the program while a search, a ponder search or an analysis
// runs, after "?", and at the end of input.
TEST(XboardPipe, QuitInEveryState) {
    const std::string out = "setboard r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    const std::vector<std::vector<std::string>> faelle = {
        {"new", out, "level 0 10 0", "go"},
        {"new", out, "level 0 10 0", "go", "?"},
        {"new", "force", out, "analyze"},
        {"new", "hard", out, "level 40 0:02 0", "go", "<move>"},
        {"new", out, "st 30", "go"},
    };
    for (const auto& befehle : faelle) {
        EngineProzess_t e(ENGINE_PATH);
        starte(e);
        for (const std::string& b : befehle) {
            if (b == "<move>")
                ASSERT_EQ(warteAufZug(e).rfind("move ", 0), 0u);
            else
                e.sende(b);
        }
        e.sende("quit");
        EXPECT_EQ(e.warteAufEnde(5000), 0) << befehle.back();
    }
    EngineProzess_t e(ENGINE_PATH);
    starte(e);
    e.sende("new");
    e.sende("force");
    e.sende("analyze");
    e.schliesseEingabe();
    EXPECT_EQ(e.warteAufEnde(5000), 0);
}

TEST(XboardPipe, BadInputKeepsTheConversation) {
    EngineProzess_t e(ENGINE_PATH);
    e.sende("xboard");
    e.sende("ping 1");
    EXPECT_EQ(e.warteAuf("Error").value_or(""), "Error (protocol version 2 required): ping 1");
    EXPECT_EQ(e.warteAufEnde(5000), 0);

    EngineProzess_t f(ENGINE_PATH);
    starte(f);
    f.sende(std::string(10000, 'w'));
    f.sende("level 1");
    f.sende("usermove " + std::string(5000, 'e'));
    f.sende("usermove e2e5");
    f.sende("setboard 8/8/8/8 w - -");
    f.sende("level 2147483647 999999999:99 nan");
    f.sende("sd -5");
    f.sende("st 1e308");
    f.sende("time -1");
    f.sende("memory 1");
    f.sende("ping 2");
    std::vector<std::string> davor;
    EXPECT_TRUE(f.warteAuf("pong 2", &davor).has_value());
    ASSERT_EQ(davor.size(), 5u);
    // Error lines are cut at the output's line length.
    EXPECT_EQ(davor[0].rfind("Error (unknown command): wwwwwwwwww", 0), 0u);
    EXPECT_LT(davor[0].size(), 1000u);
    EXPECT_EQ(davor[1], "Error (bad parameters): level 1");
    EXPECT_EQ(davor[2], "Illegal move: eeeeee");
    EXPECT_EQ(davor[3], "Illegal move: e2e5  ");
    EXPECT_EQ(davor[4], "Error (Illegal position): 8/8/8/8 w - -");
    // Still plays.
    f.sende("new");
    f.sende("sd 2");
    f.sende("go");
    EXPECT_EQ(warteAufZug(f).rfind("move ", 0), 0u);
    f.sende("quit");
    EXPECT_EQ(f.warteAufEnde(5000), 0);
}

}  // namespace
