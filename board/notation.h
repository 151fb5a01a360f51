#pragma once
// Move notation: coordinate moves (e2e4, e7e8q) written and read, SAN read.
#include "board/stellung.h"
#include "board/zug.h"

// Four or five characters and a terminating zero (puffer: at least 6 bytes;
// "O-O-O" needs 6).
char* schreibeZug(const Stellung_t& s, Zug z, char* puffer);
// The same for the UCI wire, where castling is always a king move: e1g1 and
// e1c1, and in Chess960 positions the king onto its own rook (b1a1).
char* schreibeUciZug(const Stellung_t& s, Zug z, char* puffer);
// 0 when unreadable; the move is not tested for legality.
[[nodiscard]] Zug liesZug(const Stellung_t& s, const char* text);
// 0 unless the text is a legal move in this position.
[[nodiscard]] Zug liesSan(const Stellung_t& s, const Knoteninfo_t& k, const char* text);
// Legal root moves: modus 0 the moves named in `text` (searchmoves), modus 1
// all legal moves but those (excludemoves); text nullptr: all legal moves.
// Duplicates are taken once; at most `platz` moves are written.
Zug* wurzelzugListe(const Stellung_t& s, const Knoteninfo_t& k, const char* text, int modus, Zug* liste, int platz);
