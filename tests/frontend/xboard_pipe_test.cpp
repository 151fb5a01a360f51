// The engine executable under the XBoard protocol, driven over its pipes:
// whole games with and without pondering (every "move" must be legal in the
// test's own game record), analysis mode (in book positions too), bad
// input, and "quit" in every state that once could hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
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

// A thinking line: "depth score time nodes pv", the four numbers first.
bool istDenkzeile(const std::string& z) {
    int tiefe = 0, score = 0;
    double zeit = 0, knoten = 0;
    return !z.empty() && std::isdigit(static_cast<unsigned char>(z[0])) &&
           std::sscanf(z.c_str(), "%d %d %lf %lf", &tiefe, &score, &zeit, &knoten) == 4;
}

void starte(EngineProzess_t& e) {
    ASSERT_TRUE(e.gestartet());
    e.sende("xboard");
    e.sende("protover 2");
    ASSERT_TRUE(e.warteAuf("feature done=1").has_value());
}

// A folder without a start-up file, as a new user's.
std::string leererOrdner() {
    return neuerTestOrdner("ohne_ini");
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
    // The engine is on move: its answer may already be on the way when the
    // next "new" arrives, so it is read here and not taken for the first
    // move of the next game.
    const std::string antwort = warteAufZug(e);
    ASSERT_EQ(antwort.rfind("move ", 0), 0u) << antwort;
    EXPECT_TRUE(spiel.spiele(antwort.substr(5))) << antwort;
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
    EXPECT_EQ(z->find('\t'), std::string::npos) << *z;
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
    EXPECT_EQ(davor[2], "Illegal move: " + std::string(40, 'e'));
    EXPECT_EQ(davor[3], "Illegal move: e2e5");
    EXPECT_EQ(davor[4], "tellusererror Illegal position");
    // Still plays.
    f.sende("new");
    f.sende("sd 2");
    f.sende("go");
    EXPECT_EQ(warteAufZug(f).rfind("move ", 0), 0u);
    f.sende("quit");
    EXPECT_EQ(f.warteAufEnde(5000), 0);
}

// What a GUI meets, one case per fault once found: the commands after
// "protover 2", the lines that must follow in this order before the pong of
// a final ping (exact, or a prefix when ending in '*'), and lines that must
// not come (prefixes). No line may ever carry a TAB or be an "info string".
struct PipeFall_t {
    const char* name;
    std::vector<std::string> befehle;
    std::vector<std::string> erwartet;
    std::vector<std::string> verboten;
};

bool passt(const std::string& zeile, const std::string& muster) {
    if (!muster.empty() && muster.back() == '*')
        return zeile.rfind(muster.substr(0, muster.size() - 1), 0) == 0;
    return zeile == muster;
}

std::vector<std::string> mitZuegen(std::vector<std::string> befehle, const std::vector<const char*>& zuege) {
    for (const char* z : zuege)
        befehle.push_back(std::string("usermove ") + z);
    return befehle;
}

const std::vector<const char*> Wiederholung = {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"};

const PipeFall_t PipeFaelle[] = {
    // The depth limit and the clock both hold: the move comes in time.
    {"sd with a clock", {"new", "level 0 0:02 0", "sd 20", "time 200", "otim 200", "go"}, {"move *"}, {}},
    {"sd with st", {"new", "st 1", "sd 30", "go"}, {"move *"}, {}},
    {"sd before level", {"new", "sd 30", "level 40 0:03 0", "go"}, {"move *"}, {}},
    // "go" without a legal move gives the result and leaves thinking.
    {"stalemate", {"new", "force", "setboard k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", "go"}, {"1/2-1/2 {Stalemate}"},
     {"move"}},
    {"white mates", {"new", "force", "setboard kQ6/2K5/8/8/8/8/8/8 b - - 0 1", "go"}, {"1-0 {White mates}"},
     {"move"}},
    {"black mates", {"new", "force", "setboard 8/8/8/8/8/8/2k5/Kq6 w - - 0 1", "go"}, {"0-1 {Black mates}"},
     {"move"}},
    // A refused position keeps the game: the engine plays from the start.
    {"pawn on the first rank", {"new", "force", "setboard 4k3/8/8/8/8/8/8/P3K3 w - - 0 1", "sd 2", "go"},
     {"tellusererror Illegal position", "move *"}, {"move a1a2", "move e1"}},
    {"seven ranks", {"new", "force", "setboard 4k3/8/8/8/8/8/4K3 w - - 0 1", "usermove e2e4", "sd 2", "go"},
     {"tellusererror Illegal position", "move *"}, {"Illegal move"}},
    {"side not to move in check", {"new", "force", "setboard 4k3/8/8/8/8/8/4R3/4K3 w - - 0 1"},
     {"tellusererror Illegal position"}, {}},
    // Wire details.
    {"illegal moves", {"new", "force", "usermove e2e5", "usermove e2e4e", "usermove e7e5"},
     {"Illegal move: e2e5", "Illegal move: e2e4e", "Illegal move: e7e5"}, {}},
    {"unsupported variant", {"new", "variant capablanca", "variant fischerandom", "variant normal"},
     {"Error (unsupported variant): capablanca"}, {"Error (unsupported variant): f", "Error (unsupported variant): n"}},
    {"no debug lines", {"new", "post", "sd 3", "go"}, {"move *"}, {"info"}},
    // In analysis the GUI owns the game: no claims.
    {"repetition in analysis", mitZuegen({"new", "force", "post", "analyze"}, Wiederholung), {}, {"1/2-1/2"}},
    {"repetition in play", mitZuegen({"new", "force"}, Wiederholung), {"1/2-1/2 {Draw by repetition}"}, {}},
};

TEST(XboardPipe, WhatAGuiMeets) {
    for (const PipeFall_t& f : PipeFaelle) {
        SCOPED_TRACE(f.name);
        EngineProzess_t e(ENGINE_PATH);
        starte(e);
        for (const std::string& b : f.befehle)
            e.sende(b);
        e.sende("ping 999");
        std::vector<std::string> davor;
        ASSERT_TRUE(e.warteAuf("pong 999", &davor).has_value()) << "no pong";
        std::size_t n = 0;
        for (const std::string& z : davor) {
            if (n < f.erwartet.size() && passt(z, f.erwartet[n]))
                ++n;
            for (const std::string& v : f.verboten)
                EXPECT_NE(z.rfind(v, 0), 0u) << z;
            EXPECT_EQ(z.find('\t'), std::string::npos) << z;
            EXPECT_NE(z.rfind("info string", 0), 0u) << z;
        }
        EXPECT_EQ(n, f.erwartet.size()) << "missing: " << (n < f.erwartet.size() ? f.erwartet[n] : "");
        e.sende("quit");
        EXPECT_EQ(e.warteAufEnde(5000), 0);
    }
}

// Every ping gets its pong in order, those sent while the engine thinks
// after its move.
TEST(XboardPipe, EveryPingItsPong) {
    EngineProzess_t e(ENGINE_PATH);
    starte(e);
    e.sende("new");
    e.sende("st 0.3");
    e.sende("go");
    for (int i = 0; i < 300; ++i)
        e.sende("ping " + std::to_string(i));
    std::vector<std::string> pongs;
    for (std::optional<std::string> z; pongs.size() < 300 && (z = e.liesZeile());)
        if (z->rfind("pong", 0) == 0)
            pongs.push_back(*z);
    ASSERT_EQ(pongs.size(), 300u);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(pongs[std::size_t(i)], "pong " + std::to_string(i));
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(5000), 0);
}

// A new user has no start-up file: the engine says so in a comment (an error
// line naming "protover" makes xboard take it for a protocol-1 engine), and
// commands without "protover", as xboard then sends after a restart, never
// end it.
TEST(XboardPipe, NoStartupFile) {
    const std::string ordner = leererOrdner();
    EngineProzess_t e(ENGINE_PATH, {}, ordner);
    ASSERT_TRUE(e.gestartet());
    e.sende("xboard");
    e.sende("protover 2");
    std::vector<std::string> davor;
    ASSERT_TRUE(e.warteAuf("feature done=1", &davor).has_value());
    EXPECT_NE(std::find(davor.begin(), davor.end(), "# no Brindlex.ini in " + ordner + ": defaults used"),
              davor.end());
    for (const std::string& z : davor)
        EXPECT_NE(z.rfind("Error", 0), 0u) << z;
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(5000), 0);

    EngineProzess_t f(ENGINE_PATH, {}, ordner);
    ASSERT_TRUE(f.gestartet());
    for (const char* b : {"xboard", "memory 68", "new", "sd 2", "go"})
        f.sende(b);
    const std::string antwort = warteAufZug(f);
    EXPECT_EQ(antwort.rfind("move ", 0), 0u) << antwort;
    f.sende("quit");
    EXPECT_EQ(f.warteAufEnde(5000), 0);
}

// The settings dialog sets what the start-up file did: the book here (its
// move comes without thinking), then no book.
TEST(XboardPipe, SettingsDialogWithoutStartupFile) {
    EngineProzess_t e(ENGINE_PATH, {}, leererOrdner());
    ASSERT_TRUE(e.gestartet());
    e.sende("xboard");
    e.sende("protover 2");
    std::vector<std::string> features;
    ASSERT_TRUE(e.warteAuf("feature done=1", &features).has_value());
    for (const char* o : {"BookFile -file ", "OwnBook -check 1", "BitbasePath -path ", "BitbaseCache -spin ",
                          "Resign -spin "})
        EXPECT_TRUE(std::any_of(features.begin(), features.end(),
                                [&](const std::string& z) { return z.rfind(std::string("feature option=\"") + o, 0) == 0; }))
            << o;
    e.sende("new");
    e.sende("option BookFile=" DATA_DIR "/../Brindlex.opn");
    e.sende("post");
    e.sende("go");
    std::vector<std::string> davor;
    ASSERT_TRUE(e.warteAuf("move ", &davor).has_value());
    EXPECT_EQ(std::count_if(davor.begin(), davor.end(), istDenkzeile), 0) << "not from the book";
    e.sende("new");
    e.sende("option OwnBook=0");
    e.sende("post");
    e.sende("sd 3");
    e.sende("go");
    davor.clear();
    ASSERT_TRUE(e.warteAuf("move ", &davor).has_value());
    EXPECT_GT(std::count_if(davor.begin(), davor.end(), istDenkzeile), 0) << "a book move";
    e.sende("quit");
    EXPECT_EQ(e.warteAufEnde(5000), 0);
}

}  // namespace
