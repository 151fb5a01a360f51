#pragma once
// Every term of one evaluation as one line of text: what `evaltool --terms`
// prints and what the table of pinned term values holds. Developer use only
// (builds a string), never on the search's path.
#include <string>

#include "board/stellung.h"
#include "eval/bewertung.h"

// "V static=.. rounded=.. material=.. ... recognizer=kind:value", packed terms
// as middlegame/endgame, white's share before black's.
[[nodiscard]] std::string termZeile(const Stellung_t& s, const Knoteninfo_t& k, Bewertungscaches_t& caches);
