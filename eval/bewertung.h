#pragma once
// The static evaluation: score of a quiet position for the side to move, in
// tenths of a centipawn.
#include <cstdint>

#include "board/stellung.h"

// Per-thread caches of the evaluation (material 4,096 entries, king shelter
// 512, pawn structure 1,024). Owned by each searcher and handed in untouched;
// entries are overwritten, never invalidated, so a zeroed block is a valid
// empty cache.
struct Bewertungscaches_t {
    alignas(64) unsigned char material[98304];
    alignas(64) unsigned char schutz[8192];
    alignas(64) unsigned char bauern[131072];
};

[[nodiscard]] int bewerte(const Stellung_t& s, const Knoteninfo_t& k, Bewertungscaches_t& caches);
