#pragma once
// Moves and move generation.
//
// Move layout (only the low 16 bits count; compare moves from other sources
// with `gleicherZug`):
//   bits 0-5 destination, 6-11 origin, 12-15 kind
// kinds: 0 null/no move, 1 pawn (push, double push, capture), 2..6 knight,
// bishop, rook, queen, king, 7..10 promotion to knight..queen (type = kind - 5),
// 11 castling (destination = king target g1/c1/g8/c8), 12 en passant.
//
// Generators write into a caller's array (room for MaxZuege) and return the
// new end; they never allocate.
#include <cstdint>

#include "board/stellung.h"

using Zug = std::uint32_t;

constexpr int MaxZuege = 242;

enum ZugArt : int {
    ArtNull = 0, ArtBauer = 1, ArtSpringer = 2, ArtLaeufer = 3, ArtTurm = 4, ArtDame = 5, ArtKoenig = 6,
    ArtUmwSpringer = 7, ArtUmwLaeufer = 8, ArtUmwTurm = 9, ArtUmwDame = 10, ArtRochade = 11, ArtEnPassant = 12
};

constexpr Zug kodiere(int von, int nach, int art) { return Zug(nach | (von << 6) | (art << 12)); }
constexpr int zugNach(Zug z) { return int(z & 63); }
constexpr int zugVon(Zug z) { return int((z >> 6) & 63); }
constexpr int zugArt(Zug z) { return int((z >> 12) & 15); }
constexpr bool gleicherZug(Zug a, Zug b) { return ((a ^ b) & 0xffff) == 0; }
constexpr bool istUmwandlung(Zug z) { return zugArt(z) >= ArtUmwSpringer && zugArt(z) <= ArtUmwDame; }

// All moves; the evasions when the side to move is in check.
Zug* erzeugeAlleZuege(const Stellung_t& s, const Knoteninfo_t& k, Zug* liste);
Zug* erzeugeAusweichzuege(const Stellung_t& s, const Knoteninfo_t& k, Zug* liste);
// Tactical moves for the quiescence search: captures onto `ziele`;
// schachModus 1 adds checking moves, 2 also pawn pushes to the seventh rank.
Zug* erzeugeTaktischeZuege(const Stellung_t& s, const Knoteninfo_t& k, Bitboard ziele, int schachModus, Zug* liste);

// Sub-generators: moves of the pieces of one type from the origins in `von`
// onto `ziele`; castling of one side; pawn moves onto `ziele`.
Zug* erzeugeFigurenzuege(const Stellung_t& s, int typ, Bitboard von, Bitboard ziele, Bitboard belegt, Zug* liste);
Zug* erzeugeRochade(const Stellung_t& s, const Knoteninfo_t& k, bool kurz, Zug* liste);
Zug* erzeugeBauernzuege(const Stellung_t& s, const Knoteninfo_t& k, Bitboard ziele, Zug* liste);

// Is the side to move in check?
inline bool imSchach(const Stellung_t& s, const Knoteninfo_t& k) {
    return (k.angriffe[1 - s.amZug].angegriffen >> s.farbe[s.amZug].koenig()) & 1;
}

[[nodiscard]] bool istPseudolegal(const Stellung_t& s, const Knoteninfo_t& k, Zug z);
[[nodiscard]] bool istLegal(const Stellung_t& s, const Knoteninfo_t& k, Zug z);
[[nodiscard]] int zaehleLegaleZuege(const Stellung_t& s, const Knoteninfo_t& k);
