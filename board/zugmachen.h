#pragma once
// Making and taking back moves, the null move, draw and game-end tests.
//
// A move is made in place on the Position; the new ply's node info is built
// from the old one into a separate record. A move that leaves the mover's king
// attacked is taken back at once and reported as illegal (false).
#include <cstdint>

#include "board/stellung.h"
#include "board/zug.h"

struct Ruecknahme_t;
using RuecknahmeRoutine = void (*)(const Ruecknahme_t&);

// Filled by make; `routine` is the take-back for the kind of move made.
struct Ruecknahme_t {
    Stellung_t* stellung;
    RuecknahmeRoutine routine;
    Bitboard vonNach;       // origin and destination of the mover (0: Chess960 king stays)
    Bitboard opferBB;       // victim's type bitboard before the capture; castling: rook's from-to mask
    Zug zug;
    int opferTyp;           // 1..5, 0 when nothing was captured
    int index;              // mover's slot in its piece list
    int opferIndex;         // victim's (castling: the rook's) slot in its list
    std::uint8_t epFeld;    // before the move
    std::uint8_t rochade;   // before the move
};

// Full make: keys, occupancy, both attack records with pins.
[[nodiscard]] bool macheZug(Stellung_t& s, const Knoteninfo_t& alt, Knoteninfo_t& neu, Zug z, Ruecknahme_t& r);
// Light make: keys and occupancy only, then the legality test.
[[nodiscard]] bool versucheZug(Stellung_t& s, const Knoteninfo_t& alt, Knoteninfo_t& neu, Zug z, Ruecknahme_t& r);
inline void nimmZurueck(const Ruecknahme_t& r) { r.routine(r); }
void macheNullzug(Stellung_t& s, const Knoteninfo_t& alt, Knoteninfo_t& neu);

// Draw kinds.
constexpr int KeinRemis = 0, Wiederholt = 2, DreifachWiederholt = 3, ZuWenigMaterial = 10, FuenfzigZuege = 50;

[[nodiscard]] int unzureichendesMaterial(const Stellung_t& s);
// True when the side to move has no legal move; ergebnis -1 white mated, +1 black mated, 0 stalemate.
[[nodiscard]] bool partieEnde(const Stellung_t& s, const Knoteninfo_t& k, int& ergebnis);
