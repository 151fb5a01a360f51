#pragma once
// Pawn structure: the score and the pawn record that the other terms read,
// cached per thread by the pawn key (1,024 entries).
#include <cstdint>

#include "board/stellung.h"

// One entry of the pawn table. Bitboards hold squares of both colours unless
// the field is indexed by colour.
struct Bauerninfo_t {
    std::uint64_t schluessel;        // pawn key
    std::int64_t wert;               // packed pawn-structure score, white's view
    std::int64_t wertSeite[2];       // each colour's own share of `wert` (for the term print-out)
    Bitboard vorposten[2];           // attacked by own pawns, never attackable by enemy pawns
    Bitboard rueckstaendig;          // backward pawns of both colours
    Bitboard rueckstaendigOffen;     // backward pawns on files without enemy pawns
    Bitboard freibauern;             // passed pawns of both colours
    Bitboard fangfelder[2];          // [c]: the enemy king catches all of c's passers from here
    Bitboard schild[2];              // shield pawns: defended by a pawn, or second-rank pawns covering their path
    std::uint16_t freibauerLinien;   // bit f: white passer on file f; bit 8 + f: black
    std::uint8_t offeneLinien;       // bit f: file f holds no pawn
    std::uint8_t linienMitBauern;    // number of files holding a pawn
    std::uint8_t linienOhne[2];      // number of files without a pawn of that colour
    std::uint8_t gueltig;            // 1 once written: a zeroed entry matches no key
    std::uint8_t reserve0;
    std::uint8_t reserve[16];
};
static_assert(sizeof(Bauerninfo_t) == 128);

constexpr int BauernEintraege = 1024;

// Computes the record (without touching a cache).
void berechneBauern(const Stellung_t& s, std::uint64_t bauernSchluessel, Bauerninfo_t& b);

inline const Bauerninfo_t& bauernInfo(const Stellung_t& s, std::uint64_t bauernSchluessel, Bauerninfo_t* tabelle) {
    Bauerninfo_t& b = tabelle[bauernSchluessel & (BauernEintraege - 1)];
    if (!b.gueltig || b.schluessel != bauernSchluessel) berechneBauern(s, bauernSchluessel, b);
    return b;
}
