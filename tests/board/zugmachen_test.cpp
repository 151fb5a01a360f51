// Make and take back over whole perft trees: every node's incremental keys and
// attack records equal those computed from scratch, and every take back
// restores the position with its piece lists in their old order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "board/angriffe.h"
#include "tests/board/brett_hilfe.h"

namespace {

int baumTiefe() {
    const char* e = std::getenv("BRINDLEX_BAUM_TIEFE");
    return e ? std::atoi(e) : 3;
}

void erwarteGleicheListen(const Stellung_t& a, const Stellung_t& b, Zug z) {
    for (int f = 0; f < 2; ++f)
        for (int t = 0; t < 7; ++t) {
            ASSERT_EQ(a.farbe[f].anzahl[t], b.farbe[f].anzahl[t]) << "move " << z;
            if (t == 0) continue;
            ASSERT_EQ(0, std::memcmp(a.farbe[f].liste[t - 1], b.farbe[f].liste[t - 1], size_t(a.farbe[f].anzahl[t])))
                << "move " << z << " type " << t;
        }
}

void erwarteGleicheInfo(const Knoteninfo_t& a, const Knoteninfo_t& b) {
    ASSERT_EQ(a.belegt, b.belegt);
    ASSERT_EQ(a.schluessel, b.schluessel);
    ASSERT_EQ(a.bauernSchluessel, b.bauernSchluessel);
    ASSERT_EQ(a.bauerKoenigSchluessel, b.bauerKoenigSchluessel);
    ASSERT_EQ(a.materialSchluessel, b.materialSchluessel);
    for (int f = 0; f < 2; ++f) {
        ASSERT_EQ(a.angriffe[f].angegriffen, b.angriffe[f].angegriffen);
        ASSERT_EQ(a.angriffe[f].doppelt, b.angriffe[f].doppelt);
        ASSERT_EQ(a.angriffe[f].bauern, b.angriffe[f].bauern);
        ASSERT_EQ(a.angriffe[f].drohungen, b.angriffe[f].drohungen);
        ASSERT_EQ(a.angriffe[f].fesselungen, b.angriffe[f].fesselungen);
    }
}

void pruefeKnoten(Stellung_t& s, const Knoteninfo_t& k) {
    Knoteninfo_t frisch;
    berechneKnoteninfo(s, frisch);
    erwarteGleicheInfo(k, frisch);
    Zug zuege[MaxZuege];
    Zug* ende = erzeugeAlleZuege(s, k, zuege);
    for (Zug* z = zuege; z != ende; ++z) {
        const Stellung_t vorher = s;
        Knoteninfo_t neu, leicht;
        Ruecknahme_t r;
        const bool legal = macheZug(s, k, neu, *z, r);
        if (legal) nimmZurueck(r);
        ASSERT_TRUE(gleich(s, vorher)) << "move " << *z;
        erwarteGleicheListen(s, vorher, *z);
        // The light make agrees on legality and keys.
        ASSERT_EQ(versucheZug(s, k, leicht, *z, r), legal);
        if (legal) {
            ASSERT_EQ(leicht.schluessel, neu.schluessel);
            nimmZurueck(r);
        }
    }
}

}  // namespace

TEST(Zugmachen, KeysAndRoundTripOverPerftTrees) {
    const int tiefe = baumTiefe();
    besucheSuitenBaeume(tiefe, pruefeKnoten);
}

TEST(Zugmachen, ColourFlipMirrorsKeysAndMoveCounts) {
    for (const auto& e : ladeEpd("standard.epd")) {
        Partie_t p;
        Knoteninfo_t k, kf;
        ASSERT_TRUE(setzePartie(p, k, e.fen.c_str()));
        Stellung_t f = farbTausch(p.stellung);
        berechneKnoteninfo(f, kf);
        EXPECT_EQ(zaehlePerft(p.stellung, k, 2), zaehlePerft(f, kf, 2)) << e.fen;
        EXPECT_TRUE(gleich(farbTausch(f), p.stellung)) << e.fen;
    }
}

TEST(Zugmachen, EdgeCases) {
    Partie_t p;
    Knoteninfo_t k, k2;
    // 1. e4: no en-passant square, same key as the FEN with "-".
    ASSERT_TRUE(setzePartie(p, k, nullptr));
    ASSERT_TRUE(partieZug(p, kodiere(52, 36, ArtBauer), k, k2));
    EXPECT_EQ(p.stellung.epFeld, 0);
    Partie_t q;
    Knoteninfo_t kq;
    ASSERT_TRUE(setzePartie(q, kq, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -"));
    EXPECT_EQ(k2.schluessel, kq.schluessel);

    // Side-to-move constant.
    ASSERT_TRUE(setzePartie(q, kq, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -"));
    ASSERT_TRUE(setzePartie(p, k, nullptr));
    EXPECT_EQ(k.schluessel ^ kq.schluessel, SchwarzAmZugSchluessel);

    // Chess960: king f1, rook g1, king-side castling leaves Kg1, Rf1.
    ASSERT_TRUE(setzePartie(p, k, "4k3/8/8/8/8/8/8/5KR1 w G - 0 1"));
    Ruecknahme_t r;
    ASSERT_TRUE(macheZug(p.stellung, k, k2, kodiere(61, 62, ArtRochade), r));
    EXPECT_EQ(p.stellung.farbe[Weiss].bb[Koenig], bit(62));
    EXPECT_EQ(p.stellung.farbe[Weiss].bb[Turm], bit(61));
    Knoteninfo_t frisch;
    berechneKnoteninfo(p.stellung, frisch);
    EXPECT_EQ(k2.schluessel, frisch.schluessel);
    EXPECT_EQ(k2.bauerKoenigSchluessel, frisch.bauerKoenigSchluessel);

    // A pawn capturing a castling rook while promoting clears the right and its key.
    ASSERT_TRUE(setzePartie(p, k, "r3k2r/1P6/8/8/8/8/8/4K3 w kq - 0 1"));
    ASSERT_TRUE(macheZug(p.stellung, k, k2, kodiere(9, 0, ArtUmwLaeufer), r));
    EXPECT_EQ(p.stellung.rochade, SchwarzKurz);
    berechneKnoteninfo(p.stellung, frisch);
    EXPECT_EQ(k2.schluessel, frisch.schluessel);
    EXPECT_EQ(k2.bauerKoenigSchluessel, frisch.bauerKoenigSchluessel);
    EXPECT_EQ(k2.materialSchluessel, frisch.materialSchluessel);
}

TEST(Zugmachen, DrawAndGameEnd) {
    struct Fall {
        const char* fen;
        int material;
    } faelle[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - -", ZuWenigMaterial},
        {"4k3/8/8/8/8/8/8/4KN2 w - -", ZuWenigMaterial},
        {"4k3/8/8/8/8/8/8/4KB2 w - -", ZuWenigMaterial},
        {"4kb2/8/8/8/8/8/8/2B1K3 w - -", ZuWenigMaterial},  // both bishops on dark squares
        {"4k1b1/8/8/8/8/8/8/2B1K3 w - -", KeinRemis},        // opposite colours
        {"4k3/8/8/8/8/8/8/3NKN2 w - -", KeinRemis},
        {"4k3/p7/8/8/8/8/8/4K3 w - -", KeinRemis},
    };
    for (const auto& f : faelle) {
        Partie_t p;
        Knoteninfo_t k;
        ASSERT_TRUE(setzePartie(p, k, f.fen)) << f.fen;
        EXPECT_EQ(unzureichendesMaterial(p.stellung), f.material) << f.fen;
    }
    Partie_t p;
    Knoteninfo_t k;
    int ergebnis = 99;
    ASSERT_TRUE(setzePartie(p, k, "7k/5Q2/6K1/8/8/8/8/8 b - -"));
    EXPECT_TRUE(partieEnde(p.stellung, k, ergebnis));
    EXPECT_EQ(ergebnis, 0);
    ASSERT_TRUE(setzePartie(p, k, "7k/6Q1/6K1/8/8/8/8/8 b - -"));
    EXPECT_TRUE(partieEnde(p.stellung, k, ergebnis));
    EXPECT_EQ(ergebnis, 1);
    ASSERT_TRUE(setzePartie(p, k, nullptr));
    EXPECT_FALSE(partieEnde(p.stellung, k, ergebnis));
}

TEST(Partie, RepetitionFiftyMovesAndFullHistory) {
    Partie_t p;
    Knoteninfo_t k[2];
    ASSERT_TRUE(setzePartie(p, k[0], "4k3/8/8/8/8/8/8/R3K3 w - - 0 1"));
    const std::uint64_t start = k[0].schluessel;
    // Rook a1-a2, king e8-d8, rook back, king back: the start position again.
    const Zug kreis[4] = {kodiere(56, 48, ArtTurm), kodiere(4, 3, ArtKoenig), kodiere(48, 56, ArtTurm),
                          kodiere(3, 4, ArtKoenig)};
    // The start position seen once more is "repeated once" (2), twice more three-fold.
    const int erwartet[2] = {Wiederholt, DreifachWiederholt};
    int i = 0;
    EXPECT_EQ(remisArt(p, k[i].schluessel, true), KeinRemis);
    for (int runde = 0; runde < 2; ++runde) {
        for (Zug z : kreis) {
            ASSERT_TRUE(partieZug(p, z, k[i], k[1 - i]));
            i = 1 - i;
            if (z != kreis[3]) {
                EXPECT_EQ(remisArt(p, k[i].schluessel, true), runde == 0 ? KeinRemis : Wiederholt);
            }
        }
        EXPECT_EQ(k[i].schluessel, start);
        EXPECT_EQ(remisArt(p, k[i].schluessel, true), erwartet[runde]);
    }

    // 150 reversible moves: the history stays at 101 keys ending in the current one.
    for (int n = 0; n < 150; ++n) {
        ASSERT_TRUE(partieZug(p, kreis[n % 4], k[i], k[1 - i]));
        i = 1 - i;
        ASSERT_LE(p.historienLaenge, MaxHistorie);
        ASSERT_EQ(p.historie[p.historienLaenge - 1], k[i].schluessel);
    }
    EXPECT_EQ(p.historienLaenge, MaxHistorie);
    EXPECT_EQ(remisArt(p, k[i].schluessel, true), FuenfzigZuege);
    EXPECT_NE(remisArt(p, k[i].schluessel, false), FuenfzigZuege);
}

// The attack record's threat and double-attack sets of white, by hand:
// pawns threaten pieces, knights rooks and queens (and bishops of a pair),
// bishops the same unless their side has the pair too (then only rooks and
// queens), rooks every square they reach, queens and the king nothing. Double
// attacks count a slider behind another of its kind (an x-ray) twice.
TEST(Angriffe, DrohungenUndDoppelteAngriffe) {
    struct Fall {
        const char* fen;
        const char* drohungen;
        const char* doppelt;
    } faelle[] = {
        {"4k3/8/8/1r1b4/8/2N5/3P4/4K3 w - - 0 1", "b5", "d1 e2"},                // one enemy bishop
        {"4k3/8/8/1r1b4/8/2N5/3P4/4K1b1 w - - 0 1", "b5 d5", "d1 e2"},           // the enemy pair
        {"4k2b/8/7r/1b6/8/8/8/2B1KB2 w - - 0 1", "h6", "d2 e2"},                 // pair against pair
        {"4k2b/8/7r/1b6/8/8/8/4KB2 w - - 0 1", "b5", "e2"},                      // one bishop against the pair
        {"4k3/8/8/8/2n1p3/3P1P2/8/4K3 w - - 0 1", "c4", "e4"},                   // pawns: a piece, a double attack
        {"4k3/8/8/8/3r4/8/8/3QK3 w - - 0 1", "", "d2 e2"},                       // the queen threatens nothing
        {"4k3/8/8/8/8/8/R7/R3K3 w - - 0 1",
         "a1 a2 a3 a4 a5 a6 a7 a8 b1 c1 d1 e1 b2 c2 d2 e2 f2 g2 h2", "a3 a4 a5 a6 a7 a8 d1 d2 e2 f2"},  // battery
    };
    auto menge = [](const char* text) {
        Bitboard b = 0;
        for (const char* p = text; *p; ++p)
            if (*p >= 'a' && *p <= 'h') {
                b |= bit((8 - (p[1] - '0')) * 8 + (p[0] - 'a'));
                ++p;
            }
        return b;
    };
    for (const auto& f : faelle) {
        Partie_t p;
        Knoteninfo_t k;
        ASSERT_TRUE(setzePartie(p, k, f.fen)) << f.fen;
        EXPECT_EQ(k.angriffe[Weiss].drohungen, menge(f.drohungen)) << f.fen;
        EXPECT_EQ(k.angriffe[Weiss].doppelt, menge(f.doppelt)) << f.fen;
        // The colour flip gives black the same sets, mirrored.
        const Stellung_t g = farbTausch(p.stellung);
        Knoteninfo_t kg;
        berechneKnoteninfo(g, kg);
        EXPECT_EQ(kg.angriffe[Schwarz].drohungen, bits::spiegele(menge(f.drohungen))) << f.fen;
        EXPECT_EQ(kg.angriffe[Schwarz].doppelt, bits::spiegele(menge(f.doppelt))) << f.fen;
    }
}

TEST(Zugmachen, LegalMoveCountAgreesWithMakingEveryMove) {
    // The count takes shortcuts; the oracle makes every generated move.
    auto pruefe = [](Stellung_t& s, const Knoteninfo_t& k) {
        Zug zuege[MaxZuege];
        Zug* ende = erzeugeAlleZuege(s, k, zuege);
        Knoteninfo_t neu;
        Ruecknahme_t r;
        int n = 0;
        for (Zug* z = zuege; z != ende; ++z)
            if (versucheZug(s, k, neu, *z, r)) {
                ++n;
                nimmZurueck(r);
            }
        ASSERT_EQ(zaehleLegaleZuege(s, k), n);
    };
    for (const char* datei : {"standard.epd", "fischer.epd"}) besucheSuitenBaeume(3, pruefe, datei);
    // The castling rook on b1 shields the king's target c1 from the rook on a1.
    Partie_t p;
    Knoteninfo_t k;
    ASSERT_TRUE(setzePartie(p, k, "4k3/8/8/8/8/8/r7/1R3K2 b B - 0 1"));
    besucheBaum(p.stellung, k, 2, pruefe);
}
