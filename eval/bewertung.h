#pragma once
// The static evaluation: score of a quiet position for the side to move, in
// tenths of a centipawn.
#include <cstdint>

#include "board/stellung.h"
#include "eval/bauern.h"
#include "eval/material.h"

// King-shelter cache entry: both kings' shelter values for one pawn-and-king key.
struct Schutzeintrag_t {
    std::uint64_t schluessel;
    std::int32_t wert[2];
};
static_assert(sizeof(Schutzeintrag_t) == 16);
constexpr int SchutzEintraege = 512;

// Per-thread caches of the evaluation (material 4,096 entries, king shelter
// 512, pawn structure 1,024). Owned by each searcher and handed in untouched;
// entries are overwritten, never invalidated, so a zeroed block is a valid
// empty cache.
struct Bewertungscaches_t {
    alignas(64) Materialeintrag_t material[MaterialEintraege];
    alignas(64) Schutzeintrag_t schutz[SchutzEintraege];
    alignas(64) Bauerninfo_t bauern[BauernEintraege];
};
static_assert(sizeof(Bewertungscaches_t) == 98304 + 8192 + 131072);

// The evaluation as the node search uses it before its rounding: recognizers
// are not consulted here (see bewerteMitErkenner).
[[nodiscard]] int bewerte(const Stellung_t& s, const Knoteninfo_t& k, Bewertungscaches_t& caches);

// Rounding of every static score handed to the search: values above 1 become
// odd multiples of 8, -1, 0 and 1 stay (so a recognizer's trace of an edge survives).
[[nodiscard]] constexpr int rundeBewertung(int v) {
    if (v > 1) return (v & ~15) + 8;
    if (v < -1) return ((v - 1) | 15) - 7;
    return v;
}

// Recognizers first (kind 2 replaces the evaluation, kind 1 is added to it),
// then the rounding above: the static score of a node.
[[nodiscard]] int bewerteMitErkenner(const Stellung_t& s, const Knoteninfo_t& k, Bewertungscaches_t& caches);

// Every term of one evaluation, for the developer tool `evaltool --terms`.
// Packed values are white's and black's own shares (black's from black's side).
struct Bewertungsdetail_t {
    int materialWeiss, materialSchwarz, u, t;
    std::int64_t imbalance;
    std::int64_t bauern[2], mobilitaet[2], figuren[2];
    int angriffsgewicht[2];
    int koenigAktivitaet[2];   // endgame plain values, each from its own side
    int koenigSchutz[2];       // per king, before the material scaling
    int koenigSicherheit;      // middlegame plain value, white's view, scaled
    std::int64_t summe;        // packed sum before the side-to-move bonus
    int mischung;              // blended E, white's view, before scaling
    int remisFaktor;           // factor of the opposite-bishop rule, 0 if unused
    int skaliert;              // after the drawish scaling, white's view
    int ergebnis;              // side to move's view
};
int bewerteDetail(const Stellung_t& s, const Knoteninfo_t& k, Bewertungscaches_t& caches, Bewertungsdetail_t& d);
