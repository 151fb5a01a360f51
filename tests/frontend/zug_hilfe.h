#pragma once
// Replays engine output on a game record in the pipe tests.
#include <algorithm>
#include <string>

#include "board/notation.h"
#include "board/partie.h"
#include "board/zugmachen.h"

// Plays the move `text` on `p`, whose node infos alternate in `k` with
// `a` the current one; false when it is not a legal move there.
inline bool spieleZugText(Partie_t& p, Knoteninfo_t k[2], int& a, const std::string& text) {
    const Zug z = liesZug(p.stellung, text.c_str());
    Zug liste[MaxZuege];
    Zug* const ende = erzeugeAlleZuege(p.stellung, k[a], liste);
    const Zug* g = std::find_if(liste, ende, [&](Zug x) { return gleicherZug(x, z); });
    if (!z || g == ende || !istLegal(p.stellung, k[a], *g) || !partieZug(p, *g, k[a], k[1 - a]))
        return false;
    a ^= 1;
    return true;
}
