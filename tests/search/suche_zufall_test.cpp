// The random searcher, run synchronously: mate preference, no output without a
// legal move, and the restriction to given root moves.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "board/notation.h"
#include "board/partie.h"
#include "search/schnittstelle/ausgabe.h"
#include "search/schnittstelle/grenzen.h"
#include "search/schnittstelle/optionen.h"
#include "search/suche_zufall.h"

namespace {

// One position with all that starte() needs. A null FEN gives the start position.
struct Aufbau_t {
    Partie_t partie;
    Knoteninfo_t knoten;
    Optionen_t optionen{KeineOptionen};
    Suchgrenzen_t grenzen;
    TestAusgabe_t ausgabe;

    explicit Aufbau_t(const char* fen) { EXPECT_TRUE(setzePartie(partie, knoten, fen)) << fen; }

    std::string suche(SucheZufall_t& s, const Zug* liste = nullptr, int anzahl = 0) {
        // Cleared before each run, so a search that reports nothing returns "" and not the move of
        // the run before.
        ausgabe.bester = 0;
        s.starte(partie, optionen, SucheFlagSynchron, grenzen, ausgabe, liste, anzahl);
        if (!ausgabe.bester)
            return "";
        char text[8];
        schreibeZug(partie.stellung, ausgabe.bester, text);
        return text;
    }
};

}  // namespace

TEST(SucheZufall, MattVarianteSpieltDenErstenMattzug) {
    // Two back-rank mates in one (Ra8, Rc8): the first in generation order
    // is taken every time.
    Aufbau_t a("6k1/5ppp/8/8/8/8/8/R1R3K1 w - - 0 1");
    SucheZufall_t matt(true);
    Zug liste[MaxZuege];
    const int n = int(wurzelzugListe(a.partie.stellung, a.knoten, nullptr, 0, liste, MaxZuege) - liste);
    std::string erster;
    // Looks up which of the two mates comes first in the list, so the test does not depend on a
    // fixed generation order.
    for (int i = 0; i < n && erster.empty(); ++i) {
        char text[8];
        schreibeZug(a.partie.stellung, liste[i], text);
        if (std::string(text) == "a1a8" || std::string(text) == "c1c8")
            erster = text;
    }
    ASSERT_FALSE(erster.empty());
    // A random choice between the two mates would give the same expected move 20 times in a row
    // only about once in a million.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(a.suche(matt), erster);

    // Given moves: the mate among them, in their order.
    const Zug gegeben[] = {liesZug(a.partie.stellung, "g1h2"), liesZug(a.partie.stellung, "c1c8"),
                           liesZug(a.partie.stellung, "a1a8")};
    // g1h2 does not mate and is passed over; c1c8 stands before a1a8 here.
    EXPECT_EQ(a.suche(matt, gegeben, 3), "c1c8");
}

// The start position has 20 legal moves and no mate, so both variants must choose at random. Their
// 400 picks together have to reach at least 16 different moves.
TEST(SucheZufall, OhneMattZufaellig) {
    Aufbau_t a(nullptr);
    SucheZufall_t matt(true), einfach(false);
    std::set<std::string> gesehen;
    for (int i = 0; i < 200; ++i) {
        gesehen.insert(a.suche(matt));
        gesehen.insert(a.suche(einfach));
    }
    EXPECT_GT(gesehen.size(), 15u);
    EXPECT_EQ(gesehen.count(""), 0u);
}

TEST(SucheZufall, KeinZugKeineAusgabe) {
    SucheZufall_t s(false);
    Aufbau_t matt("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    EXPECT_EQ(matt.suche(s), "");
    Aufbau_t patt("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(patt.suche(s), "");
    Aufbau_t start(nullptr);
    // A list with count 0 means no move is allowed, while a null list means no restriction. The
    // array has one element because C++ has no arrays of length zero.
    const Zug leer[1] = {0};
    EXPECT_EQ(start.suche(s, leer, 0), "");
}

TEST(SucheZufall, NurGegebeneZuege) {
    Aufbau_t a(nullptr);
    SucheZufall_t s(false);
    const Zug liste[] = {liesZug(a.partie.stellung, "b2b3"), liesZug(a.partie.stellung, "h2h4")};
    std::set<std::string> gesehen;
    for (int i = 0; i < 100; ++i)
        gesehen.insert(a.suche(s, liste, 2));
    // Comparing whole sets checks both directions: each given move turns up, and neither another
    // move nor "" does.
    EXPECT_EQ(gesehen, (std::set<std::string>{"b2b3", "h2h4"}));
}
