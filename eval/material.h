#pragma once
// Material values by piece count, shared by the evaluation and the search's
// capture pruning; the per-thread material table with the game phase and the
// imbalance signatures; the drawish scaling of the blended score.
#include <cstdint>

#include "board/stellung.h"

// Value of `anzahl` pieces of type `typ` (pawn..queen) together.
[[nodiscard]] int materialNachAnzahl(int typ, int anzahl);

// One entry of the material table (4,096 per thread, by the low 12 bits of the
// material key). The endgame weight is 256 - u, so a zeroed entry is exactly
// the entry of the bare kings (key 0): the zeroed table needs no marker.
struct Materialeintrag_t {
    std::uint64_t schluessel;
    std::int32_t weiss;      // material of white
    std::int32_t schwarz;    // material of black
    std::int16_t imbalanceMg, imbalanceEg;  // signatures and bishop pair, white's view
    std::int16_t u;          // middlegame weight 0..256
    std::int16_t reserve;

    int t() const { return 256 - u; }
    int differenz() const { return weiss - schwarz; }
    // Packed as the evaluation's terms (endgame * 2^32 + middlegame).
    std::int64_t imbalance() const { return std::int64_t(imbalanceEg) * 4294967296LL + imbalanceMg; }
};
static_assert(sizeof(Materialeintrag_t) == 24);

constexpr int MaterialEintraege = 4096;

[[nodiscard]] const Materialeintrag_t& materialEintrag(const Stellung_t& s, std::uint64_t materialSchluessel,
                                                       Materialeintrag_t* tabelle);
// Computes an entry without a table.
void berechneMaterial(const Stellung_t& s, std::uint64_t materialSchluessel, Materialeintrag_t& e);

struct Bauerninfo_t;
// Drawish scaling of the blended score `e` (white's view); `h` receives the
// factor used by the opposite-bishop rule (0 when it did not apply).
[[nodiscard]] int skaliereRemis(const Stellung_t& s, const Bauerninfo_t& b, int e, int* h = nullptr);
