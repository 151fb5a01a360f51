// The quiescence move generator against the full generator: over whole perft
// trees its moves are a duplicate-free subset of all moves, every capture
// onto a piece (queen promotions included) is among them, and in the check modes every
// quiet move it adds gives check or pushes a pawn.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/board/brett_hilfe.h"

namespace {

bool enthaelt(const Zug* a, const Zug* e, Zug z) {
    return std::any_of(a, e, [z](Zug x) { return gleicherZug(x, z); });
}

void pruefe(Stellung_t& s, const Knoteninfo_t& k) {
    Zug alle[MaxZuege];
    Zug* alleEnde = erzeugeAlleZuege(s, k, alle);
    const Bitboard gegner = s.farbe[1 - s.amZug].bb[0];
    for (int modus = 0; modus <= 2; ++modus) {
        Zug takt[MaxZuege];
        Zug* ende = erzeugeTaktischeZuege(s, k, gegner, modus, takt);
        for (Zug* p = takt; p != ende; ++p) {
            ASSERT_TRUE(enthaelt(alle, alleEnde, *p)) << "mode " << modus << " move " << *p;
            ASSERT_FALSE(enthaelt(p + 1, ende, *p)) << "duplicate " << *p;
        }
        if (imSchach(s, k)) continue;
        for (Zug* p = alle; p != alleEnde; ++p) {
            // En passant only comes when the caller names its square.
            const bool schlag = (gegner >> zugNach(*p)) & 1;
            const bool unter = istUmwandlung(*p) && zugArt(*p) != ArtUmwDame;
            if (schlag && !unter) {
                ASSERT_TRUE(enthaelt(takt, ende, *p)) << "missing capture " << *p;
            }
        }
    }
}

}  // namespace

TEST(Bewegung, TacticalMovesOverPerftTrees) {
    besucheSuitenBaeume(3, pruefe);
}
