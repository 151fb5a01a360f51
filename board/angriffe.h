#pragma once
// Global attack tables: leaper attacks, between and line masks, magic slider
// look-ups sharing one array, and the king-and-pawn-versus-king table.
// All are built once by a static initialiser before main runs (in the order
// population table, leapers, between/line, bit scan, sliders, lines, KPK) and
// are read-only afterwards, so threads read them without locks.
#include <cstdint>

#include "board/bits.h"
#include "board/stellung.h"
#include "board/zug.h"

struct Magie_t {
    Bitboard komplement;    // complement of the relevant-occupancy mask
    std::uint64_t faktor;   // magic factor
    const Bitboard* basis;  // this square's base in the shared array
};

struct Angriffstabellen_t {
    Bitboard koenig[64];
    Bitboard koenigZone[64];   // 5x5 box around the square, clipped
    Bitboard springer[64];
    Bitboard springerZwei[64]; // squares a knight reaches in exactly two moves
    Bitboard zwischen[64][64]; // strictly between two aligned squares, else 0
    Bitboard gerade[64][64];   // whole line through two aligned squares, else all 64 bits
    Bitboard linien[64][4];    // rank, file, a8-h1 and a1-h8 diagonal through a square, without it
    Bitboard bauer[2][64];     // pawn capture targets by colour
    Magie_t laeufer[64];
    Magie_t turm[64];
};

extern Angriffstabellen_t Tabellen;

inline Bitboard koenigAngriffe(int feld) { return Tabellen.koenig[feld]; }
inline Bitboard springerAngriffe(int feld) { return Tabellen.springer[feld]; }
inline Bitboard bauerAngriffe(int farbe, int feld) { return Tabellen.bauer[farbe][feld]; }
// Magic multiplication: OR with the complement of the mask, 9 (bishop) or
// 12 (rook) index bits taken from the top of the product.
inline Bitboard laeuferAngriffe(int feld, Bitboard belegt) {
    const Magie_t& m = Tabellen.laeufer[feld];
    return m.basis[((belegt | m.komplement) * m.faktor) >> 55];
}
inline Bitboard turmAngriffe(int feld, Bitboard belegt) {
    const Magie_t& m = Tabellen.turm[feld];
    return m.basis[((belegt | m.komplement) * m.faktor) >> 52];
}
inline Bitboard dameAngriffe(int feld, Bitboard belegt) {
    return laeuferAngriffe(feld, belegt) | turmAngriffe(feld, belegt);
}
inline Bitboard zwischen(int a, int b) { return Tabellen.zwischen[a][b]; }
inline Bitboard gerade(int a, int b) { return Tabellen.gerade[a][b]; }

// King and pawn against king. The pawn belongs to the strong side and moves
// towards rank 8 (callers flip the board for a black pawn). Returns -1 for a
// draw, else the number of plies until the pawn promotes safely.
int kpk(int starkAmZug, int starkerKoenig, int schwacherKoenig, int bauer);

// Piece values of the exchange, in pawns (index: piece type; the king 100).
inline constexpr int Tauschwert[7] = {0, 1, 3, 3, 5, 10, 100};

// Static exchange on the destination of the capture `z` of the side to move
// in `s`, in pawns (knight and bishop 3, rook 5, queen 10): the material the
// side to move ends up with when both sides recapture there with their
// cheapest piece for as long as it pays, x-rays through the pieces that
// took part included, pins ignored. A king recaptures only where nothing
// can take it back.
int tauschbilanz(const Stellung_t& s, Zug z);
