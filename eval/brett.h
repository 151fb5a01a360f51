#pragma once
// Small bitboard helpers of the evaluation (shifts, fills, king growth).
#include "board/stellung.h"

namespace brett {

constexpr Bitboard ZeileZwei = 0x00ff000000000000ULL;  // white's second rank
constexpr Bitboard Rand = 0xff818181818181ffULL;

inline Bitboard ost(Bitboard b) { return (b & OhneLinieH) << 1; }
inline Bitboard west(Bitboard b) { return (b & OhneLinieA) >> 1; }
inline Bitboard nordFuell(Bitboard b) {
    b |= b >> 8;
    b |= b >> 16;
    return b | (b >> 32);
}
inline Bitboard suedFuell(Bitboard b) {
    b |= b << 8;
    b |= b << 16;
    return b | (b << 32);
}
inline Bitboard linienFuell(Bitboard b) { return nordFuell(b) | suedFuell(b); }
inline Bitboard weissBauernAngriffe(Bitboard p) { return ((p & OhneLinieA) >> 9) | ((p & OhneLinieH) >> 7); }
inline Bitboard schwarzBauernAngriffe(Bitboard p) { return ((p & OhneLinieA) << 7) | ((p & OhneLinieH) << 9); }
// One king step in every direction, the set itself kept.
inline Bitboard wachse(Bitboard b) {
    b |= ost(b) | west(b);
    return b | (b >> 8) | (b << 8);
}
// Files a-d as 0-3, files e-h mirrored onto them.
inline int halbLinie(int feld) { return (feld & 7) < 4 ? (feld & 7) : 7 - (feld & 7); }
// Square seen from white's side.
inline int relativ(int farbe, int feld) { return farbe == Weiss ? feld : feld ^ 56; }
inline Bitboard relativ(int farbe, Bitboard b) { return farbe == Weiss ? b : __builtin_bswap64(b); }
inline Bitboard vorne(int farbe, Bitboard b) { return farbe == Weiss ? b >> 8 : b << 8; }

}  // namespace brett
