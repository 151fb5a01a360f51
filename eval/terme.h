#pragma once
// The term groups of the evaluation, one function each, so that tests and the
// benchmark can reach them. Packed values are from `farbe`'s own side.
#include <cstdint>

#include "board/stellung.h"
#include "eval/bauern.h"

struct Schutzeintrag_t;

namespace terme {

// Packed mobility of one side; `angriffsgewicht` receives its king-attack weight.
[[nodiscard]] std::int64_t mobilitaet(const Stellung_t& s, const Knoteninfo_t& k, int farbe, int& angriffsgewicht);
// Packed piece terms of one side (outposts, rooks, bishops, passers, threats, pins).
[[nodiscard]] std::int64_t figuren(const Stellung_t& s, const Knoteninfo_t& k, const Bauerninfo_t& b, int farbe);
// King activity of one side (endgame, plain value).
[[nodiscard]] int koenigAktivitaet(const Stellung_t& s, const Knoteninfo_t& k, const Bauerninfo_t& b, int farbe);
// Shelter values of both kings (cached by the pawn-and-king key).
[[nodiscard]] const Schutzeintrag_t& schutz(const Stellung_t& s, const Knoteninfo_t& k, const Bauerninfo_t& b,
                                            Schutzeintrag_t* tabelle);
// One king's safety before the material scaling (shelter, attacks, danger curve).
[[nodiscard]] int koenigSchutz(const Stellung_t& s, const Knoteninfo_t& k, const Bauerninfo_t& b, int schutzwert,
                               int gegnerAngriffsgewicht, int farbe);
// King safety of both kings (middlegame, plain value, white's view).
[[nodiscard]] int koenigSicherheit(const Stellung_t& s, const Knoteninfo_t& k, const Bauerninfo_t& b,
                                   const Schutzeintrag_t& schutz, int weissMaterial, int schwarzMaterial,
                                   const int angriffsgewicht[2], int* proKoenig = nullptr);

}  // namespace terme
