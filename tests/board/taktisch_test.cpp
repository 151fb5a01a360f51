// The quiescence move generator against the full generator: over whole perft
// trees its moves are a duplicate-free subset of all moves and every capture
// onto a piece (queen promotions included) is among them. Its quiet moves give
// check (from mode 1 on) or push a pawn to the seventh rank (mode 2); every
// such push is there in mode 2, and from mode 1 on every discovered check and
// every check onto a square the enemy does not attack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "board/angriffe.h"
#include "board/notation.h"
#include "tests/board/brett_hilfe.h"

namespace {

bool enthaelt(const Zug* a, const Zug* e, Zug z) {
    return std::any_of(a, e, [z](Zug x) { return gleicherZug(x, z); });
}

// Check given by the move `z`: 0 none, 1 by the moved piece alone, 2
// discovered (another piece gives check), -1 the move is illegal.
int schachArt(Stellung_t& s, const Knoteninfo_t& k, Zug z) {
    Knoteninfo_t neu;
    Ruecknahme_t r;
    if (!macheZug(s, k, neu, z, r)) return -1;
    int art = 0;
    if (imSchach(s, neu)) {
        const Farbblock_t& ich = s.farbe[1 - s.amZug];
        const int ek = s.farbe[s.amZug].koenig();
        const Bitboard andere = ((laeuferAngriffe(ek, neu.belegt) & (ich.bb[Laeufer] | ich.bb[Dame])) |
                                 (turmAngriffe(ek, neu.belegt) & (ich.bb[Turm] | ich.bb[Dame]))) &
                                ~bit(zugNach(z));
        art = andere ? 2 : 1;
    }
    nimmZurueck(r);
    return art;
}

void pruefe(Stellung_t& s, const Knoteninfo_t& k) {
    Zug alle[MaxZuege];
    Zug* alleEnde = erzeugeAlleZuege(s, k, alle);
    const int f = s.amZug;
    const Bitboard gegner = s.farbe[1 - f].bb[0];
    const Bitboard siebte = f == Weiss ? 0x000000000000ff00ULL : 0x00ff000000000000ULL;
    const Bitboard feindlich = k.angriffe[1 - f].angegriffen;
    auto ruhig = [&](Zug z) { return !((gegner >> zugNach(z)) & 1) && zugArt(z) != ArtEnPassant && !istUmwandlung(z); };
    auto siebterSchritt = [&](Zug z) {
        return zugArt(z) == ArtBauer && ((siebte >> zugNach(z)) & 1) && std::abs(zugVon(z) - zugNach(z)) == 8;
    };
    for (int modus = 0; modus <= 2; ++modus) {
        Zug takt[MaxZuege];
        Zug* ende = erzeugeTaktischeZuege(s, k, gegner, modus, takt);
        for (Zug* p = takt; p != ende; ++p) {
            ASSERT_TRUE(enthaelt(alle, alleEnde, *p)) << "mode " << modus << " move " << *p;
            ASSERT_FALSE(enthaelt(p + 1, ende, *p)) << "duplicate " << *p;
        }
        if (imSchach(s, k)) continue;
        // Quiet moves: checks from mode 1 on, pushes to the seventh rank in mode 2.
        for (Zug* p = takt; p != ende; ++p) {
            if (!ruhig(*p)) continue;
            const int schach = schachArt(s, k, *p);
            const bool erlaubt = schach < 0 || (modus >= 1 && schach > 0) || (modus == 2 && siebterSchritt(*p));
            ASSERT_TRUE(erlaubt) << "mode " << modus << " quiet move " << *p;
        }
        for (Zug* p = alle; p != alleEnde; ++p) {
            // En passant only comes when the caller names its square.
            const bool schlag = (gegner >> zugNach(*p)) & 1;
            const bool unter = istUmwandlung(*p) && zugArt(*p) != ArtUmwDame;
            if (schlag && !unter) {
                ASSERT_TRUE(enthaelt(takt, ende, *p)) << "missing capture " << *p;
            }
            if (modus == 0 || !ruhig(*p) || zugArt(*p) == ArtRochade) continue;
            if (modus == 2 && siebterSchritt(*p)) {
                ASSERT_TRUE(enthaelt(takt, ende, *p)) << "missing push to the seventh " << *p;
            }
            // A check onto a square the enemy does not attack is always safe;
            // a piece that uncovers a check may go anywhere.
            const int schach = schachArt(s, k, *p);
            if (schach <= 0) continue;
            const bool sicher = zugArt(*p) != ArtKoenig && !((feindlich >> zugNach(*p)) & 1);
            const bool abzug = schach == 2;
            if (sicher || abzug) {
                ASSERT_TRUE(enthaelt(takt, ende, *p)) << "mode " << modus << " missing check " << *p;
            }
        }
    }
}

}  // namespace

TEST(Bewegung, TacticalMovesOverPerftTrees) {
    besucheSuitenBaeume(3, pruefe);
}

// Fixed cases the perft trees lack: a pawn push that checks onto a square
// only the king covers (safe: not covered twice), a double push check, a
// push to the seventh rank, a quiet discovered check; each by mode.
TEST(Bewegung, TacticalChecksAndPushes) {
    struct Fall {
        const char* fen;
        const char* zug;
        bool drin[3];  // present in modes 0, 1, 2
    } faelle[] = {
        {"8/4k3/8/3P4/8/8/8/4K3 w - - 0 1", "d5d6", {false, true, true}},
        {"8/8/8/3k4/8/8/2P5/4K3 w - - 0 1", "c2c4", {false, true, true}},
        {"4k3/8/1P6/8/8/8/8/4K3 w - - 0 1", "b6b7", {false, false, true}},
        {"4k3/8/8/8/4N3/8/8/4RK2 w - - 0 1", "e4c5", {false, true, true}},
        {"4k3/8/8/8/8/3p4/8/4K3 b - - 0 1", "d3d2", {false, true, true}},
    };
    for (const auto& f : faelle) {
        Partie_t p;
        Knoteninfo_t k;
        ASSERT_TRUE(setzePartie(p, k, f.fen)) << f.fen;
        const Zug z = liesZug(p.stellung, f.zug);
        ASSERT_TRUE(istLegal(p.stellung, k, z)) << f.fen << " " << f.zug;
        for (int modus = 0; modus <= 2; ++modus) {
            Zug takt[MaxZuege];
            Zug* ende = erzeugeTaktischeZuege(p.stellung, k, p.stellung.farbe[1 - p.stellung.amZug].bb[0], modus, takt);
            EXPECT_EQ(enthaelt(takt, ende, z), f.drin[modus]) << f.fen << " " << f.zug << " mode " << modus;
        }
        pruefe(p.stellung, k);
    }
}

// ---------------------------------------------------------------------------
// Static exchange: hand-counted exchanges, and the same value on the
// colour-flipped board.

namespace {

Zug zugAus(const Stellung_t& s, const Knoteninfo_t& k, const char* text) {
    Zug liste[MaxZuege];
    Zug* ende = erzeugeAlleZuege(s, k, liste);
    char puffer[16];
    for (Zug* p = liste; p != ende; ++p) {
        schreibeUciZug(s, *p, puffer);
        if (std::string(puffer) == text)
            return *p;
    }
    return 0;
}

}  // namespace

TEST(Tauschbilanz, HandCountedExchanges) {
    struct Fall {
        const char* fen;
        const char* zug;
        int wert;
    } faelle[] = {
        {"4k3/8/8/3p4/8/8/8/3QK3 w - -", "d1d5", 1},              // undefended pawn
        {"4k3/8/4p3/3p4/8/8/8/3QK3 w - -", "d1d5", -9},           // pawn defended by a pawn
        {"4k3/8/4p3/3p4/1N6/8/8/3QK3 w - -", "b4d5", -1},         // knight for two pawns
        {"4k3/8/4p3/3p4/1N6/8/8/3QK3 w - -", "d1d5", -8},         // the queen first loses more
        {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - -", "d2d5", 1},           // x-ray: the rook behind wins the exchange back
        {"3rk3/3r4/8/3p4/8/8/3R4/3RK3 w - -", "d2d5", -4},        // two rooks against two
        {"4k3/8/8/3r4/4P3/8/8/4K3 w - -", "e4d5", 5},             // pawn takes an undefended rook
        {"4k3/8/1n6/3r4/4P3/8/8/4K3 w - -", "e4d5", 4},           // defended rook: pawn for rook
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", 1},             // en passant
        {"4k3/8/8/4p3/8/3K4/8/8 w - -", "d3e4", 0},              // a quiet king move
        {"8/8/8/3pk3/8/8/8/3QK3 w - -", "d1d5", -9},              // the king takes back
        {"8/8/8/3pk3/8/8/8/2BQK3 w - -", "d1d5", -9},             // the bishop does not reach d5
        {"8/8/8/3pk3/8/1B6/8/3QK3 w - -", "d1d5", 1},             // the king may not take: the bishop covers
        {"4k3/8/8/3p4/8/8/8/3RK3 w - -", "d1d4", 0},              // a quiet move to a free square
        {"4k3/8/4p3/8/3R4/8/8/4K3 w - -", "d4d5", -5},            // a quiet move onto an attacked square
    };
    for (const Fall& f : faelle) {
        Partie_t p;
        Knoteninfo_t k;
        ASSERT_TRUE(setzePartie(p, k, f.fen)) << f.fen;
        const Zug z = zugAus(p.stellung, k, f.zug);
        ASSERT_NE(z, 0u) << f.fen << " " << f.zug;
        EXPECT_EQ(tauschbilanz(p.stellung, z), f.wert) << f.fen << " " << f.zug;
    }
}

// Over a perft tree, every capture is worth as much on the colour-flipped
// board, and never more than the victim nor less than victim minus mover.
TEST(Tauschbilanz, SameOnTheFlippedBoardAndWithinItsBounds) {
    constexpr int Wert[7] = {0, 1, 3, 3, 5, 10, 100};
    Partie_t p;
    Knoteninfo_t k;
    ASSERT_TRUE(setzePartie(p, k, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -"));
    int geprueft = 0;
    besucheBaum(p.stellung, k, 3, [&](Stellung_t& s, const Knoteninfo_t& kn) {
        Zug liste[MaxZuege];
        Zug* ende = erzeugeAlleZuege(s, kn, liste);
        const Stellung_t f = farbTausch(s);
        Knoteninfo_t kf;
        berechneKnoteninfo(f, kf);
        for (Zug* z = liste; z != ende; ++z) {
            const int art = zugArt(*z);
            if (art < ArtBauer || art > ArtDame || !((s.farbe[1 - s.amZug].bb[0] >> zugNach(*z)) & 1))
                continue;
            const int v = tauschbilanz(s, *z);
            const int opfer = Wert[figurAuf(s, 1 - s.amZug, zugNach(*z))];
            ASSERT_LE(v, opfer);
            ASSERT_GE(v, opfer - Wert[art]);
            const Zug gespiegelt = kodiere(zugVon(*z) ^ 56, zugNach(*z) ^ 56, art);
            ASSERT_EQ(tauschbilanz(f, gespiegelt), v);
            ++geprueft;
        }
    });
    EXPECT_GT(geprueft, 1000);
}
